#pragma once

#include "oxel/gl/cg/cg_types.h"
#include "oxel/gl/cg/program_core.h"
#include "platform/cg/cg.h"

namespace oxel::gl::cg {

// One vertex program compiled at run time from a source text, its parameters
// set by index: a parameter's index is its position among the program's
// accepted uniforms in declaration order.
class vertex_program : public detail::program_core {
 public:
  // With a live `shared_context` the program compiles into it; otherwise it
  // makes a context of its own on the first load, released with the object.
  explicit vertex_program(platform::cg::context_handle shared_context = nullptr);
  ~vertex_program();
  vertex_program(const vertex_program&) = delete;
  vertex_program& operator=(const vertex_program&) = delete;

  using program_core::is_loaded;

  // Releases the program; the context stays.
  void destroy_program();
};

}  // namespace oxel::gl::cg
