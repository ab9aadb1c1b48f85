#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "stutter fx" effect; it draws nothing yet and keeps its saved settings.
class stutter_fx : public fx_placeholder {
 public:
  stutter_fx() : fx_placeholder(get_display_name(), "stutter_fx", 0) {}
  static std::string get_display_name() { return "stutter fx"; }
};

}  // namespace oxel::media::fx
