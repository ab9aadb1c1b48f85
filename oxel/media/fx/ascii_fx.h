#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "ascii" effect; it draws nothing yet and keeps its saved settings.
class ascii_fx : public fx_placeholder {
 public:
  ascii_fx() : fx_placeholder(get_display_name(), "ascii_fx", 1) {}
  static std::string get_display_name() { return "ascii"; }
};

}  // namespace oxel::media::fx
