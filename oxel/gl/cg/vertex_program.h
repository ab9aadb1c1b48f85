#pragma once

#include <map>
#include <string>
#include <vector>

#include "oxel/gl/cg/cg_types.h"
#include "platform/cg/cg.h"

namespace oxel::gl::cg {

// One vertex program compiled at run time from a source text, its parameters
// set by index: a parameter's index is its position among the program's
// accepted uniforms in declaration order.
class vertex_program {
 public:
  // With a live `shared_context` the program compiles into it; otherwise it
  // makes a context of its own on the first load, released with the object.
  explicit vertex_program(platform::cg::context_handle shared_context = nullptr);
  ~vertex_program();
  vertex_program(const vertex_program&) = delete;
  vertex_program& operator=(const vertex_program&) = delete;

  // Compiles `source` with the entry function `entry`, replacing the previous
  // program; a failure is logged and leaves a program that draws nothing.
  void load(const std::string& source, const std::string& entry);
  bool is_initialized() const { return initialized_; }
  // Releases the program; the context stays.
  void destroy_program();

  void bind();
  void unbind();

  // Setters do nothing for an index outside the list or a value of another shape.
  void set_parameter_1f(int parameter_id, float x);
  void set_parameter_2f(int parameter_id, float x, float y);
  void set_parameter_3f(int parameter_id, float x, float y, float z);
  void set_parameter_4f(int parameter_id, float x, float y, float z, float w);
  void set_state_matrix_parameter(int parameter_id, state_matrix matrix, matrix_transform transform);
  // 16 doubles in row-major order (the first 9 for a 3x3 matrix).
  void set_matrix_parameter(int parameter_id, const double* values);

 private:
  void initialize();
  void index_parameters();
  platform::cg::parameter_handle checked_parameter(int parameter_id) const;

  platform::cg::context_handle context_ = nullptr;
  platform::cg::profile vertex_profile_ = platform::cg::profile::vertex;
  platform::cg::program_handle program_ = nullptr;
  std::map<std::string, platform::cg::parameter_handle> parameter_map_;
  std::vector<platform::cg::parameter_handle> parameters_;
  std::string program_file_;
  std::string program_name_;
  bool initialized_ = false;
  // The context was made by this program (not given at construction).
  bool made_context_ = false;
};

}  // namespace oxel::gl::cg
