#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "kynetic_screen" effect; it draws nothing yet and keeps its saved settings.
class kynetic_screen_fx : public fx_placeholder {
 public:
  kynetic_screen_fx() : fx_placeholder(get_display_name(), "kynetic_screen_fx", 2) {}
  static std::string get_display_name() { return "kynetic_screen"; }
};

}  // namespace oxel::media::fx
