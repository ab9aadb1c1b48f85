#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "lighting_multicam" effect; it draws nothing yet and keeps its saved settings.
class lighting_multicam_fx : public fx_placeholder {
 public:
  lighting_multicam_fx() : fx_placeholder(get_display_name(), "lighting_multicam_fx", 0) {}
  static std::string get_display_name() { return "lighting_multicam"; }
};

}  // namespace oxel::media::fx
