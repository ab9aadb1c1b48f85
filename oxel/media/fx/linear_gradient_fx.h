#pragma once

#include <string>

#include "oxel/media/fx/gradient_fx.h"

namespace oxel::media::fx {

// The "linear_gradient" effect: the initial colour before the start point,
// the final colour beyond the final point, a ramp across the band between
// (its width set by the softness), extrapolating outside it.
class linear_gradient_fx : public gradient_fx {
 public:
  linear_gradient_fx();
  static std::string get_display_name() { return "linear_gradient"; }
  void draw_gradient(int width, int height) override;
};

}  // namespace oxel::media::fx
