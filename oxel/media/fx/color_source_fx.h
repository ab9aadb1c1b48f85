#pragma once

#include <array>
#include <string>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "solid color" effect: one colour, alpha included, over the whole output.
class color_source_fx : public light_fx {
 public:
  color_source_fx();
  static std::string get_display_name() { return "solid color"; }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  void apply_parameters() override;
  // Each of the four components is set with applying.
  void store_parameters() override;

  std::array<double, 4> color{1.0, 1.0, 1.0, 1.0};
};

}  // namespace oxel::media::fx
