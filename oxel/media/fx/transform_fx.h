#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "platform/cg/cg.h"

namespace oxel::media::fx {

// The "transform_3D" effect, through which a layer or a graph module puts a
// picture on screen: it crops and pans the picture, turns it in 3D about its
// centre, corrects its colours, derives its alpha and blends it over the
// background with the layer's blend mode, in one draw with one program.
//
// Input 0 is the picture, input 1 (when valid) the background copy the shader
// blend modes mix with, input 2 (when valid) the alpha source. Owners write
// the public settings directly and call `apply` with their placement; as a
// clip effect it renders through the usual life cycle with its 36 parameters.
//
// Other names for the same settings: rotate_z is the angle, crop_resize the
// resize mode, downscaling_hq the down filter, alpha_contrast the alpha gain,
// alpha_gamma the alpha exponent, disable_alpha_transfer the alpha bypass,
// curves_map the curve table.
class transform_fx : public light_fx {
 public:
  // The curves' lookup: 4 bytes per texel (red, green, blue and master
  // curve); a valid map is 256 by 1.
  struct curve_map {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
  };

  transform_fx();
  static std::string get_display_name() { return "transform_3D"; }

  // Compiles the 17 layer programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() {
    if (platform::cg::is_profile_supported(platform::cg::profile::fragment)) load_layer_programs();
  }
  // Whether a blend mode blends in the program and needs the background copy.
  static bool is_shader_blend_mode(int mode) { return (mode >= 10 && mode <= 13) || (mode >= 15 && mode <= 25); }

  void init_gl() override {}
  void free_gl() override {}
  // An orthographic projection over width x height, then the whole target.
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;

  // Draws input 0 into the bound target with the current projection and GL
  // colour: a quad of size_x x size_y targets centred at (centre_x, centre_y)
  // (fractions of width x height), turned about the pivot centre + offset and
  // moved centre_z in depth. Nothing without a valid input 0.
  void apply(int width, int height, float centre_x, float centre_y, float centre_z, float offset_x, float offset_y,
             float size_x, float size_y);

  // The program the next `apply` at that size would take: true for the
  // straight program (nothing to correct, crop, filter or blend in the shader).
  bool uses_straight_program(int width, int height, float size_x, float size_y) const;
  // Whether every setting but the blend mode leaves the picture as the
  // straight program draws it; a shader blend mode then takes the variant's
  // neutral blend program.
  bool has_neutral_settings(int width, int height, float size_x, float size_y) const;
  // Whether the next `apply` at that size can blend over the bound target's
  // own pixels: a shader blend mode and a GL that reads a target's pixels in
  // a program.
  bool can_blend_over_target(int width, int height, float size_x, float size_y) const;
  // The down-filter factors per axis for drawing input 0 at that size; -1, -1
  // when downscaling_hq is off.
  void get_downscale_factors(int width, int height, float size_x, float size_y, float& fx, float& fy) const;
  // The stages of the transform entry (transform_stage) that settings use,
  // for a draw with those down-filter factors, with or without a background
  // and an alpha source: judged on the values the program gets, as its own
  // tests of them judge, so a program of these stages draws the same picture.
  unsigned used_transform_stages(float down_x, float down_y, bool with_background, bool with_alpha_source) const;
  // Whether the last `apply` drew with the straight program.
  bool last_apply_was_straight() const { return last_straight_; }
  // Whether the last `apply` drew with a neutral blend program, and whether
  // that blended over the target's own pixels.
  bool last_apply_was_neutral_blend() const { return last_neutral_blend_; }
  bool last_apply_blended_over_target() const { return last_over_target_; }
  // The stages of the transform program the last `apply` drew with (0 for
  // the straight and neutral blend programs).
  unsigned last_apply_stages() const { return last_stages_; }
  // How many times `apply` has sent the curve table to the GL: once per
  // change of the table (or of the GL texture that holds it).
  unsigned curve_table_uploads() const { return curve_table_uploads_; }

  // The settings the parameters feed.
  double brightness = 0.0;
  double contrast = 0.0;
  double gamma_r = 1.0, gamma_g = 1.0, gamma_b = 1.0;
  double hue = 0.0;
  double saturation = 1.0;
  double lightness = 0.0;
  double color_r = 1.0, color_g = 1.0, color_b = 1.0;
  double shadows_hue = 0.0, shadows_gain = 0.0;
  double midtones_hue = 0.0, midtones_gain = 0.0;
  double highlights_hue = 0.0, highlights_gain = 0.0;
  double output_black_level = 0.0, output_white_level = 1.0;
  double input_black_level = 0.0, input_white_level = 1.0;
  bool invert_r = false, invert_g = false, invert_b = false;
  double crop_left = 0.0, crop_right = 1.0, crop_top = 1.0, crop_bottom = 0.0;
  double crop_pan_x = 0.0, crop_pan_y = 0.0;
  double crop_soft_edge = 0.0;
  // On above 0.5: the crop window is stretched over the whole quad.
  double crop_resize = 0.0;
  // Degrees.
  double rotate_x = 0.0, rotate_y = 0.0, rotate_z = 0.0;
  // Takes part in the program choice only; the owner's projection carries it.
  double perspective = 0.0;

  // Settings only the owner writes.
  // The layer's blend mode: 10 to 13 and 15 to 25 blend in the program
  // against input 1; 1 to 9 and 14 are the owner's GL blend state.
  int blend_mode = 0;
  double alpha_brightness = 0.0;
  double alpha_contrast = 1.0;
  double alpha_gamma = 1.0;
  bool alpha_invert = false;
  bool disable_alpha_transfer = false;
  bool alpha_from_intensity = false;
  bool show_alpha = false;
  // On: a shader blend mode blends over the bound target's own pixels
  // rather than input 1 (see `can_blend_over_target`).
  bool blend_over_target = false;
  // Box-filters a picture drawn smaller than its texture (up to 16 x 16 taps).
  bool downscaling_hq = false;
  bool curves_enabled = false;
  // A map of another size than 256 x 1 is replaced by the identity ramp when drawn.
  curve_map curves_map;

 private:
  bool last_straight_ = false;
  bool last_neutral_blend_ = false;
  bool last_over_target_ = false;
  unsigned last_stages_ = 0;
  // The curves map as uploaded for the program, and the bytes it holds: an
  // apply while curves are enabled sends the map again only when it differs.
  gl::texture_rectangle curves_texture_;
  std::vector<std::uint8_t> uploaded_curves_;
  unsigned curve_table_uploads_ = 0;
};

}  // namespace oxel::media::fx
