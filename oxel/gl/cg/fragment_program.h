#pragma once

#include <map>
#include <string>
#include <vector>

#include "oxel/gl/cg/cg_types.h"
#include "platform/cg/cg.h"

namespace oxel::gl::cg {

// One fragment program compiled at run time from a source text, its
// parameters set by index: a parameter's index is its position among the
// program's accepted uniforms in declaration order.
class fragment_program {
 public:
  // With a live `shared_context` the program compiles into it and never
  // destroys it; otherwise it makes a context of its own on the first load.
  explicit fragment_program(platform::cg::context_handle shared_context = nullptr);
  ~fragment_program();
  fragment_program(const fragment_program&) = delete;
  fragment_program& operator=(const fragment_program&) = delete;

  // Compiles `source` (plain, else taken as a packed text) with the entry
  // function `entry`, replacing the previous program; a failure is logged and
  // leaves the program unloaded.
  void load(const std::string& source, const std::string& entry);
  bool is_loaded() const;
  // Releases the program and the context it made itself.
  void unload();

  // Binds the program to the fragment stage; a program that failed to load
  // binds one that draws nothing.
  void bind();
  void unbind();

  // Setters do nothing while unloaded, for an index outside the list, and,
  // with one ERROR entry, for a parameter of another type.
  void set_parameter_1f(int parameter_id, float x);
  void set_parameter_2f(int parameter_id, float x, float y);
  void set_parameter_3f(int parameter_id, float x, float y, float z);
  void set_parameter_4f(int parameter_id, float x, float y, float z, float w);
  void set_state_matrix_parameter(int parameter_id, state_matrix matrix, matrix_transform transform);
  // 16 doubles in row-major order (the first 9 for a 3x3 matrix).
  void set_matrix_parameter(int parameter_id, const double* values);
  void set_parameter_array_3f(int parameter_id, int offset, int count, const float* values);
  void set_parameter_array_4f(int parameter_id, int offset, int count, const float* values);
  void set_matrix_parameter_array(int parameter_id, int offset, int count, const double* values);
  // Binds the GL texture to the sampler, now and whenever the program is bound.
  void set_texture_parameter(int parameter_id, unsigned texture_name);

 private:
  void initialize();
  void index_parameters();
  // The parameter at the index when the program is loaded; null otherwise.
  platform::cg::parameter_handle checked_parameter(int parameter_id) const;
  // The parameter when it has one of the types; else one ERROR entry and null.
  platform::cg::parameter_handle typed_parameter(int parameter_id,
                                                 std::initializer_list<platform::cg::parameter_type> types) const;

  platform::cg::context_handle context_ = nullptr;
  platform::cg::profile fragment_profile_ = platform::cg::profile::fragment;
  platform::cg::program_handle program_ = nullptr;
  std::map<std::string, platform::cg::parameter_handle> parameter_map_;
  std::vector<platform::cg::parameter_handle> parameters_;
  std::string program_file_;
  std::string program_name_;
  bool initialized_ = false;
  bool owns_context_ = false;
};

}  // namespace oxel::gl::cg
