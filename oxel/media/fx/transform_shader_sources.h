#pragma once

#include <array>
#include <string>

#include "oxel/gl/cg/fragment_program.h"

namespace oxel::media::fx {

// The texts the layer programs are built from: a header, the colour-correction
// library, one blend body per blend variant, and the two entries.
extern const std::string transform_shader_header;
extern const std::string color_correction_shader_library;
extern const std::string blend_source_normal;
extern const std::string blend_source_overlay;
extern const std::string blend_source_soft_light;
extern const std::string blend_source_hard_light;
extern const std::string blend_source_multiply;
extern const std::string blend_source_color;
extern const std::string blend_source_color_dodge;
extern const std::string blend_source_color_burn;
extern const std::string blend_source_linear_burn;
extern const std::string blend_source_divide;
extern const std::string blend_source_difference;
extern const std::string blend_source_screen;
extern const std::string blend_source_exclusion;
extern const std::string blend_source_hue;
extern const std::string blend_source_saturation;
extern const std::string blend_source_luminosity;
extern const std::string straight_shader_source;
extern const std::string transform_shader_source;
extern const std::string neutral_blend_shader_source;
extern const std::string color_correction_shader_source;
extern const std::string color_correction_lite_source;
extern const std::string swap_uv_3d_shader_source;

// The blend variants in loading order.
enum class blend_variant {
  normal, overlay, soft_light, hard_light, multiply, color, color_dodge, color_burn,
  linear_burn, divide, difference, screen, exclusion, hue, saturation, luminosity,
};
inline constexpr int blend_variant_count = 16;

// The blend body of a variant and its name ("soft_light").
const std::string& blend_source(blend_variant variant);
const char* blend_variant_name(blend_variant variant);
// The variant a layer's blend-mode value draws with: 10 overlay ... 25
// luminosity (13 and 14 both multiply); any other value normal.
blend_variant blend_variant_of(int blend_mode);

// The layer programs, set by index in the order of the transform entry's
// uniforms (texture, alpha_texture, texture_size, ... curves_color_map_options).
extern gl::cg::fragment_program straight_program;
extern gl::cg::fragment_program transform_program_normal;
extern gl::cg::fragment_program transform_program_overlay;
extern gl::cg::fragment_program transform_program_soft_light;
extern gl::cg::fragment_program transform_program_hard_light;
extern gl::cg::fragment_program transform_program_multiply;
extern gl::cg::fragment_program transform_program_color;
extern gl::cg::fragment_program transform_program_color_dodge;
extern gl::cg::fragment_program transform_program_color_burn;
extern gl::cg::fragment_program transform_program_linear_burn;
extern gl::cg::fragment_program transform_program_divide;
extern gl::cg::fragment_program transform_program_difference;
extern gl::cg::fragment_program transform_program_screen;
extern gl::cg::fragment_program transform_program_exclusion;
extern gl::cg::fragment_program transform_program_hue;
extern gl::cg::fragment_program transform_program_saturation;
extern gl::cg::fragment_program transform_program_luminosity;

gl::cg::fragment_program& transform_program(blend_variant variant);
// The variant's program for a layer at neutral settings (as the straight
// program needs them) over a background: the same picture as the transform
// program there, at a fraction of its cost. Compiled on the current GL
// context on its first use.
gl::cg::fragment_program& neutral_blend_program(blend_variant variant);

// Compiles the 17 layer programs on the current GL context, once: nothing
// when the normal transform program is loaded already.
void load_layer_programs();
// Unloads the 17 programs and the neutral blend programs (before their GL
// context goes); the next load compiles them again.
void unload_layer_programs();

}  // namespace oxel::media::fx
