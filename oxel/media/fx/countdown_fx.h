#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "countdown_fx" effect; it draws nothing yet and keeps its saved settings.
class countdown_fx : public fx_placeholder {
 public:
  countdown_fx() : fx_placeholder(get_display_name(), "countdown_fx", 1) {}
  static std::string get_display_name() { return "countdown_fx"; }
};

}  // namespace oxel::media::fx
