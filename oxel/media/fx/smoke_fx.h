#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "Smoke FX" effect; it draws nothing yet and keeps its saved settings.
class Smoke_fx : public fx_placeholder {
 public:
  Smoke_fx() : fx_placeholder(get_display_name(), "Smoke_fx", 1) {}
  static std::string get_display_name() { return "Smoke FX"; }
};

}  // namespace oxel::media::fx
