#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "pixelize" effect: the input cut into resolution x by y flat blocks,
// each the colour at its centre; the gradient of the blocky picture marks the
// block borders, which are painted in the edge colour, and every other texel
// is smoothed and scaled by "image_blend" (by default to transparent black,
// leaving the grid of borders).
class pixelize_fx : public light_fx {
 public:
  pixelize_fx();
  static std::string get_display_name() { return "pixelize"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override;
  // Three passes over the whole target: blocks, gradient, borders.
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  double edge_color[3] = {0.0, 0.5, 0.8};
  // Blocks across and up; z is only saved.
  double resolution[3] = {8.0, 8.0, 0.0};
  // Distance of the gradient samples, in texels.
  double sobel_distance = 0.3f;
  // Factor of the texels that are no border (colour and alpha).
  double image_blend = 0.0;
  // Border threshold before the fixed scale of 0.1.
  double threshold = 0.03;
  gl::texture_rectangle pixel_texture;
  gl::texture_rectangle sobel_texture;
};

}  // namespace oxel::media::fx
