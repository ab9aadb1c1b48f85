#pragma once

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cg/cg.h"

namespace platform::cg {

struct parameter {
  program* owner = nullptr;
  std::string name;
  parameter_type type = parameter_type::unsupported;
  parameter_type element_type = parameter_type::unsupported;  // of an array
  GLint location = -1;                                          // -1: unused or an array
  int texture_unit = -1;                                        // of a sampler
  GLuint texture_name = 0;
  bool texture_enabled = false;
};

struct program {
  context* owner = nullptr;
  profile stage = profile::fragment;
  GLuint name = 0;
  bool empty = false;
  std::vector<std::unique_ptr<parameter>> parameters;
};

struct context {
  std::vector<std::unique_ptr<program>> programs;
  program* empty_programs[2] = {nullptr, nullptr};
  error last_error = error::none;
  std::string last_error_text;
};

namespace detail {

// A GL context is current and offers program pipelines.
bool gl_ready();
// The text the compiler gets for `entry`: a text naming its GLSL version gets
// "#define ENTRY_<entry>" after that line; any other text is taken as written
// for the Cg library: version 130, rectangle textures, the "#extension" lines
// the text opens with, the entry's define and the library functions
// (saturate, lerp, frac, fmod, noise) come first.
std::string assemble_source(std::string_view source, std::string_view entry);
// Binds an enabled sampler's texture to its unit; the active unit is kept.
void bind_texture(const parameter& sampler);
// Column-major 4x4 inverse; false (and `out` untouched) for a singular matrix.
bool invert_4x4(const double* m, double* out);

}  // namespace detail
}  // namespace platform::cg
