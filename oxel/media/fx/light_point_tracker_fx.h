#pragma once

#include <string>
#include <utility>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "light point tracker" effect; it draws nothing yet and keeps its saved settings.
class light_point_tracker_fx : public fx_placeholder {
 public:
  light_point_tracker_fx() : fx_placeholder(get_display_name(), "light_point_tracker_fx", 1) {}
  static std::string get_display_name() { return "light point tracker"; }
  // The point found last, in output units (x, y); the spot tracker follows it.
  // Nothing is tracked yet, so it is the origin.
  std::pair<double, double> get_point() const { return {0.0, 0.0}; }
};

}  // namespace oxel::media::fx
