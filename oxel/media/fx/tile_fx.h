#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "tile" effect: a mosaic. The output is a grid of cells, each showing
// the whole second input in small, tinted by the first input at that place
// and by the threshold, so that from afar the cells make up the first
// picture. Needs exactly two inputs.
class tile_fx : public light_fx {
 public:
  tile_fx();
  static std::string get_display_name() { return "tile"; }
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

  // Cells across and up; z is only saved.
  double tile_resolution[3] = {10.0, 10.0, 1.0};
  // The gain of the tint.
  float threshold = 0.18f;
  // Saved, no effect on the picture.
  bool reduce_noise = true;
};

}  // namespace oxel::media::fx
