#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "circular_gradient" effect; it draws nothing yet and keeps its saved settings.
class circular_gradient_fx : public fx_placeholder {
 public:
  circular_gradient_fx() : fx_placeholder(get_display_name(), "circular_gradient_fx", 0) {}
  static std::string get_display_name() { return "circular_gradient"; }
};

}  // namespace oxel::media::fx
