#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "Stroboscope FX" effect; it draws nothing yet and keeps its saved settings.
class stroboscope_fx : public fx_placeholder {
 public:
  stroboscope_fx() : fx_placeholder(get_display_name(), "stroboscope_fx", 0) {}
  static std::string get_display_name() { return "Stroboscope FX"; }
};

}  // namespace oxel::media::fx
