#pragma once

#include <string>

#include "oxel/media/fx/gradient_fx.h"

namespace oxel::media::fx {

// The "circular_gradient" effect: the initial colour inside an inner ellipse
// around the centre, the final colour outside an outer one, blended between.
// The radius is a fraction of the output width; the eccentricity widens the
// horizontal radius only. Parameters 3 and 4 are "radius" and "eccentricity".
class circular_gradient_fx : public gradient_fx {
 public:
  circular_gradient_fx();
  static std::string get_display_name() { return "circular_gradient"; }
  void draw_gradient(int width, int height) override;
};

}  // namespace oxel::media::fx
