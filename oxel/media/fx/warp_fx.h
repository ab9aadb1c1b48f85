#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "twister" effect; it draws nothing yet and keeps its saved settings.
class warp_fx : public fx_placeholder {
 public:
  warp_fx() : fx_placeholder(get_display_name(), "warp_fx", 1) {}
  static std::string get_display_name() { return "twister"; }
};

}  // namespace oxel::media::fx
