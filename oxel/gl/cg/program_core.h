#pragma once

#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "oxel/gl/cg/cg_types.h"
#include "platform/cg/cg.h"

namespace oxel::gl::cg::detail {

// What sets a kind of program apart: its profile and the parameter types its
// programs are indexed with (a vertex program takes no 3-D sampler).
struct program_kind {
  const char* name;  // "fragment" or "vertex", for the messages
  platform::cg::profile profile;
  std::span<const platform::cg::parameter_type> accepted_types;
};

// What a fragment and a vertex program share: the context (shared, or made on
// the first load), the compiled program, its parameters by index and the
// setters, which check the index and the parameter's type.
class program_core {
 public:
  program_core(const program_core&) = delete;
  program_core& operator=(const program_core&) = delete;

  // Compiles `source` (plain, else taken as a packed text) with the entry
  // function `entry`, replacing the previous program; a failure is logged and
  // leaves no program (binding then binds the profile's empty program, which
  // draws nothing).
  void load(const std::string& source, const std::string& entry);
  bool is_initialized() const { return initialized_; }

  void bind();
  void unbind();

  // Setters do nothing while unloaded, for an index outside the list (an
  // assertion) and, with one ERROR entry, for a parameter of another type.
  void set_parameter_1f(int parameter_id, float x);
  void set_parameter_2f(int parameter_id, float x, float y);
  void set_parameter_3f(int parameter_id, float x, float y, float z);
  void set_parameter_4f(int parameter_id, float x, float y, float z, float w);
  void set_state_matrix_parameter(int parameter_id, state_matrix matrix, matrix_transform transform);
  // 16 doubles in row-major order (the first 9 for a 3x3 matrix).
  void set_matrix_parameter(int parameter_id, const double* values);

 protected:
  program_core(const program_kind& kind, platform::cg::context_handle shared_context)
      : kind_(kind), context_(shared_context) {}
  ~program_core() = default;

  bool is_loaded() const { return initialized_ && program_ != nullptr; }
  // Destroys the program, and the context too when asked and this program
  // made it; the next load initialises again.
  void release(bool with_own_context);
  // Destroys the context when this program made it.
  void destroy_own_context();

  // Setters that check the index only.
  void set_parameter_array_3f(int parameter_id, int offset, int count, const float* values);
  void set_parameter_array_4f(int parameter_id, int offset, int count, const float* values);
  void set_matrix_parameter_array(int parameter_id, int offset, int count, const double* values);
  // Binds the GL texture to the sampler (2-D, rectangle or 3-D), now and
  // whenever the program is bound.
  void set_texture_parameter(int parameter_id, unsigned texture_name);

 private:
  void initialize();
  void index_parameters();
  // The parameter at the index when the program is loaded; null otherwise.
  platform::cg::parameter_handle checked_parameter(int parameter_id) const;
  // The parameter when it has one of the types; else one ERROR entry and null.
  platform::cg::parameter_handle typed_parameter(int parameter_id,
                                                 std::initializer_list<platform::cg::parameter_type> types) const;

  const program_kind& kind_;
  platform::cg::context_handle context_ = nullptr;
  platform::cg::program_handle program_ = nullptr;
  std::map<std::string, platform::cg::parameter_handle> parameter_map_;
  std::vector<platform::cg::parameter_handle> parameters_;
  std::string program_file_;
  std::string program_name_;
  bool initialized_ = false;
  // The context was made by this program (not given at construction).
  bool owns_context_ = false;
};

}  // namespace oxel::gl::cg::detail
