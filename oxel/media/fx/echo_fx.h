#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "echo" effect; it draws nothing yet and keeps its saved settings.
class echo_fx : public fx_placeholder {
 public:
  echo_fx() : fx_placeholder(get_display_name(), "echo_fx", 1) {}
  static std::string get_display_name() { return "echo"; }
};

}  // namespace oxel::media::fx
