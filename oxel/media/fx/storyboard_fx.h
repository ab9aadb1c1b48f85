#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "storyboard" effect; it draws nothing yet and keeps its saved settings.
class storyboard_fx : public fx_placeholder {
 public:
  storyboard_fx() : fx_placeholder(get_display_name(), "storyboard_fx", 1) {}
  static std::string get_display_name() { return "storyboard"; }
};

}  // namespace oxel::media::fx
