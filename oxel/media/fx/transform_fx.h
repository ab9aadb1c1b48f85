#pragma once

#include <string>

#include "oxel/gl/splines/color_curves.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/fx_placeholder.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "platform/cg/cg.h"

namespace oxel::media::fx {

// The "transform_3D" effect: draws input 0 as a layer's clip, through the
// layer programs, into the bound framebuffer. Its saved settings are kept as
// they were read.
class transform_fx : public fx_placeholder {
 public:
  // What a layer writes before each `apply`.
  struct settings {
    // Crop window in picture units; the soft edge fades the alpha over that
    // distance inside it; pan moves the picture inside the window.
    double crop_left = 0.0;
    double crop_right = 1.0;
    double crop_bottom = 0.0;
    double crop_top = 1.0;
    double soft_edge = 0.0;
    double pan_x = 0.0;
    double pan_y = 0.0;
    // The cropped window is stretched over the whole quad.
    bool resize = true;
    // Degrees; rotation x and y turn the quad about its horizontal and
    // vertical axis, angle about the view axis.
    double rotation_x = 0.0;
    double rotation_y = 0.0;
    double angle = 0.0;
    double perspective = 0.0;
    bool downscale_hq = true;
    // 1 to 25; the shader modes (10 to 13 and 15 to 25) blend in the program
    // against input 1, the destination copy.
    int blend_mode = 1;
    // Colour correction.
    double brightness = 0.0;
    double contrast = 0.0;
    double hue = 0.0;
    double saturation = 1.0;
    double lightness = 0.0;
    double gamma[3] = {1.0, 1.0, 1.0};
    double gain[3] = {1.0, 1.0, 1.0};
    bool invert[3] = {false, false, false};
    double input_levels[2] = {0.0, 1.0};
    double output_levels[2] = {0.0, 1.0};
    double shadows[2] = {0.0, 0.0};
    double midtones[2] = {0.0, 0.0};
    double highlights[2] = {0.0, 0.0};
    // The correction's curves; null or the identity: none.
    const color_curves* curves = nullptr;
  };

  transform_fx() : fx_placeholder(get_display_name(), "transform_fx", 1) {}
  static std::string get_display_name() { return "transform_3D"; }
  // Compiles the 17 layer programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() {
    if (platform::cg::is_profile_supported(platform::cg::profile::fragment)) load_layer_programs();
  }
  // Whether a blend mode blends in the program and needs the destination copy.
  static bool is_shader_blend_mode(int blend_mode) {
    return (blend_mode >= 10 && blend_mode <= 13) || (blend_mode >= 15 && blend_mode <= 25);
  }

  // Draws input 0 in the current transform of a width x height canvas: a quad
  // of size_x x size_y canvases centred at (position_x, position_y) (canvas
  // units), turned about the centre offset (centre_x, centre_y), in the
  // current GL colour, through the program of the blend mode. Input 1 is the
  // destination copy for the shader modes. Nothing without a valid input 0
  // or a program.
  void apply(int width, int height, double position_x, double position_y, double position_z, double centre_x,
             double centre_y, double size_x, double size_y);

  settings values;

 private:
  gl::texture_rectangle curves_texture_;
};

}  // namespace oxel::media::fx
