#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "Spot tracker FX" effect; it draws nothing yet and keeps its saved settings.
class Spot_tracker_fx : public fx_placeholder {
 public:
  Spot_tracker_fx() : fx_placeholder(get_display_name(), "Spot_tracker_fx", 2) {}
  static std::string get_display_name() { return "Spot tracker FX"; }
};

}  // namespace oxel::media::fx
