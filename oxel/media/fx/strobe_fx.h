#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "strobe" effect; it draws nothing yet and keeps its saved settings.
class strobe_fx : public fx_placeholder {
 public:
  strobe_fx() : fx_placeholder(get_display_name(), "strobe_fx", 1) {}
  static std::string get_display_name() { return "strobe"; }
};

}  // namespace oxel::media::fx
