#pragma once

#include <array>
#include <string>

#include "oxel/gl/cg/fragment_program.h"

namespace oxel::graph {

// The texts of the channel combiner and splitter modules. Every entry reads
// the quad's texture coordinate 0 in texels of a rectangle texture.
//
// combine_fp uniforms: red_tex, red_ratio, green_tex, green_ratio, blue_tex,
// blue_ratio, alpha_tex, alpha_ratio, use_alpha (samplers and texture sizes in
// texels); combine_with_conversion_fp the same with the samplers named
// red_input, green_input, blue_input, alpha_input. Each input is read at the
// same relative position of its own image as the red input's coordinate.
extern const std::string rgba_combine_shader_source;
// split_fp uniforms: tex, channel_flag (the unit vector of one channel).
extern const std::string rgba_split_shader_source;

// Shared by every combiner and splitter; compiled by the first module that
// needs them and kept loaded for the rest of the run.
extern gl::cg::fragment_program combine_program;
extern gl::cg::fragment_program combine_with_conversion_program;
extern gl::cg::fragment_program split_program;

// What a combiner's constructor does: compiles the two combine programs when
// they are not loaded (a failed text is tried again at the next call).
void load_combine_programs();
// What a splitter's constructor does for its program.
void load_split_program();

// The combiner's input textures before a draw: slots 0 to 3 (red, green,
// blue, alpha), 0 where the slot holds no valid texture. Slots below the first
// input holding a texture (the alpha slot counts when `use_alpha`) take that
// texture, and each later colour slot without one takes the slot before it, so
// the red sampler holds a texture whenever anything is drawn. Returns false
// (nothing to draw) when no input holds a texture.
bool fill_combine_slots(std::array<unsigned, 4>& slots, bool use_alpha);

}  // namespace oxel::graph
