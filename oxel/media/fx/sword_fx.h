#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "Sword_tracking" effect; it draws nothing yet and keeps its saved settings.
class sword_fx : public fx_placeholder {
 public:
  sword_fx() : fx_placeholder(get_display_name(), "sword_fx", 0) {}
  static std::string get_display_name() { return "Sword_tracking"; }
};

}  // namespace oxel::media::fx
