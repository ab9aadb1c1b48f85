#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "linear_gradient" effect; it draws nothing yet and keeps its saved settings.
class linear_gradient_fx : public fx_placeholder {
 public:
  linear_gradient_fx() : fx_placeholder(get_display_name(), "linear_gradient_fx", 0) {}
  static std::string get_display_name() { return "linear_gradient"; }
};

}  // namespace oxel::media::fx
