#pragma once

#include "oxel/gl/cg/cg_types.h"
#include "oxel/gl/cg/program_core.h"
#include "platform/cg/cg.h"

namespace oxel::gl::cg {

// One fragment program compiled at run time from a source text, its
// parameters set by index: a parameter's index is its position among the
// program's accepted uniforms in declaration order. Besides what every
// program does (`program_core`) it sets arrays and textures and can be unloaded.
class fragment_program : public detail::program_core {
 public:
  // With a live `shared_context` the program compiles into it and never
  // destroys it; otherwise it makes a context of its own on the first load.
  explicit fragment_program(platform::cg::context_handle shared_context = nullptr);
  ~fragment_program();
  fragment_program(const fragment_program&) = delete;
  fragment_program& operator=(const fragment_program&) = delete;

  using program_core::is_loaded;
  // Releases the program and the context it made itself.
  void unload();

  using program_core::set_matrix_parameter_array;
  using program_core::set_parameter_array_3f;
  using program_core::set_parameter_array_4f;
  using program_core::set_texture_parameter;
};

}  // namespace oxel::gl::cg
