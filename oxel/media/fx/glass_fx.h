#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "glass" effect: the input as seen through ribbed glass. The picture is
// cut into vertical strips, each strip shifts its content sideways by a
// sawtooth amount, and every pixel is smeared vertically, plus a little noise.
class glass_fx : public light_fx {
 public:
  glass_fx();
  static std::string get_display_name() { return "glass"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override {}
  // Draws over the whole target under its own unit view.
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Sideways shift across one strip, in texels.
  double distortion_x = 1.0;
  // Distance between the vertical samples, in texels.
  double glass_blur = 1.0;
  // Strips across the picture.
  int division = 50;
};

}  // namespace oxel::media::fx
