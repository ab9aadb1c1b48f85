#pragma once

#include <span>
#include <string>
#include <string_view>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"

namespace oxel::media::fx {

// The effects' shared program objects: one per compiled entry of each effect
// (an entry two effects compile is two objects), shared by every instance of
// the effect and set by index. They are empty until the effect's loader runs
// with a GL context current.
struct effect_program_row {
  const char* effect;          // the effect's display name ("blur_gauss")
  const std::string* source;   // the text; null for the layer programs of "transform_3D"
  const char* entry;           // the entry function
  gl::cg::fragment_program* fragment;  // the object: one of the two
  gl::cg::vertex_program* vertex;
};

// Every object in loading order, effect by effect (the 17 layer programs of
// "transform_3D" included).
std::span<const effect_program_row> effect_program_rows();

// The effect's object of an entry; null when the effect has no such entry.
// "linear_gradient" and "circular_gradient" share theirs.
gl::cg::fragment_program* effect_fragment_program(std::string_view effect, std::string_view entry);
gl::cg::vertex_program* effect_vertex_program(std::string_view effect, std::string_view entry);

// The wave ripple's "large_ripple_fp" object, compiled by the effect on its
// first use rather than by its loader; released with the others.
gl::cg::fragment_program& wave_ripple_large_program();

// Compiles the effect's objects that are not loaded yet, in order, on the
// current GL context; without one it compiles nothing and a later call does
// it. Returns how many it compiled (0 for an effect without programs).
int load_effect_programs(std::string_view effect);
// Releases every object but the layer programs (before the GL context goes);
// the next load compiles them again.
void unload_effect_programs();

}  // namespace oxel::media::fx
