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

// The stages of the transform entry. A draw whose settings leave a stage
// doing nothing may take a program with that stage compiled out, the same
// picture at a fraction of the cost: the renderer runs every stage of a
// program whatever its settings. The two ways of cropping and the two ways
// of treating the colour (blended over a background or multiplied by its
// alpha) are stages too; a program with both chooses by its settings.
namespace transform_stage {
inline constexpr unsigned hsl = 1u << 0;
inline constexpr unsigned brightness_contrast = 1u << 1;
inline constexpr unsigned gain = 1u << 2;
inline constexpr unsigned curves = 1u << 3;
inline constexpr unsigned invert = 1u << 4;
inline constexpr unsigned shadows = 1u << 5;
inline constexpr unsigned midtones = 1u << 6;
inline constexpr unsigned highlights = 1u << 7;
inline constexpr unsigned input_levels = 1u << 8;
inline constexpr unsigned gamma = 1u << 9;
inline constexpr unsigned output_levels = 1u << 10;
inline constexpr unsigned down_filter = 1u << 11;
inline constexpr unsigned resized_crop = 1u << 12;
inline constexpr unsigned plain_crop = 1u << 13;
inline constexpr unsigned alpha = 1u << 14;
inline constexpr unsigned soft_edge = 1u << 15;
inline constexpr unsigned background = 1u << 16;
inline constexpr unsigned premultiply = 1u << 17;
// Parts of the HSL stage: a hue turn other than 0 and a lightness other than
// 0 (without them the hue and the lightness stay exactly as they are); a turn
// below 0 needs the lightness stage too, whose HSL round trip it takes.
inline constexpr unsigned hue_turn = 1u << 18;
inline constexpr unsigned lightness = 1u << 19;
// The plain crop's test of the crop window, which a draw leaves out where
// every fragment's texel lies inside it: the whole window, no pan, no soft
// edge and no down-filter, the texels landing on pixels one for one.
inline constexpr unsigned window_test = 1u << 20;
inline constexpr unsigned all = (1u << 21) - 1;
}  // namespace transform_stage

// The preprocessor lines that compile the stages missing from `stages` out
// of the transform entry and its colour correction.
std::string transform_stage_defines(unsigned stages);
// The variant's transform program with only `stages` (at least one way of
// cropping and one of treating the colour), for settings whose used stages
// (transform_fx::used_transform_stages) are `stages`: it runs the colour
// stages it has without testing the settings again, and gives the variant's
// program above, to the bit. Compiled on the current GL context on its first
// use.
gl::cg::fragment_program& transform_program(blend_variant variant, unsigned stages);
// The same blending over the bound target's own pixels in place of a
// background copy (the background stage, never the premultiplied one);
// compiled on first use where the GL can read them (not loaded elsewhere).
gl::cg::fragment_program& transform_over_target_program(blend_variant variant, unsigned stages);
// The variant's program for a layer at neutral settings (as the straight
// program needs them) over a background: the same picture as the transform
// program there, at a fraction of its cost; `unpanned` (no pan, the resizing
// crop off: uniforms 5 x, y exactly 0 and z at most 0.5) reads the texel at
// the interpolated coordinate itself; `whole_window` (unpanned besides, the
// crop window uniform 4 exactly 0, 1, 1, 0, and every fragment's interpolated
// coordinate inside the picture, as where its texels land on pixels one for
// one) leaves out the window's test. Compiled on the current GL context on
// its first use.
gl::cg::fragment_program& neutral_blend_program(blend_variant variant, bool unpanned = false,
                                                bool whole_window = false);
// Whether the GL reads a target's own pixels in a program (framebuffer fetch).
bool can_blend_over_target();
// The same, blending over the bound target's own pixels in place of a
// background copy; compiled on first use where the GL can read them (not
// loaded elsewhere).
gl::cg::fragment_program& neutral_blend_over_target_program(blend_variant variant, bool unpanned = false,
                                                             bool whole_window = false);

// Compiles the 17 layer programs on the current GL context, once: nothing
// when the normal transform program is loaded already.
void load_layer_programs();
// Unloads the 17 programs and the neutral blend programs (before their GL
// context goes); the next load compiles them again.
void unload_layer_programs();

}  // namespace oxel::media::fx
