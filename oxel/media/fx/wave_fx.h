#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "audio wave" effect; it draws nothing yet and keeps its saved settings.
class wave_fx : public fx_placeholder {
 public:
  wave_fx() : fx_placeholder(get_display_name(), "wave_fx", 1) {}
  static std::string get_display_name() { return "audio wave"; }
};

}  // namespace oxel::media::fx
