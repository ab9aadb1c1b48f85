#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "toon shader" effect: a cartoon look. The edges of the input stop a
// smoothing that runs across, down, across... ("anisotropic_iteration"
// passes); the smoothed picture's saturation is boosted (below 1), its
// brightness put into "v_quantize" steps and its edges darkened into outlines.
class toon_shader_fx : public light_fx {
 public:
  toon_shader_fx();
  static std::string get_display_name() { return "toon shader"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override;
  // Edge map, copy, the smoothing passes and the toon pass over the whole target.
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // The smoothing passes of the last render, in order: 0 across, 1 down.
  const std::vector<int>& last_pass_directions() const { return last_pass_directions_; }

  gl::texture_rectangle diffusion_texture;
  gl::texture_rectangle edge_texture;
  int anisotropic_iteration = 1;
  // Hue quantize (handed on, unused by the program), saturation boost, value quantize.
  double hsv_quantize[3] = {360.0, 2.0, 5.0};
  float edge_distance = 0.3f;
  float edge_threshold = 0.2f;
  float sobel_power = 1.0f;
  float edge_power = 1.0f;
  // Saved, no effect on the picture.
  bool blur = false;

 private:
  std::vector<int> last_pass_directions_;
};

}  // namespace oxel::media::fx
