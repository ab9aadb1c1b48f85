#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "notch" effect; it draws nothing yet and keeps its saved settings.
class notch_plugin_fx : public fx_placeholder {
 public:
  notch_plugin_fx() : fx_placeholder(get_display_name(), "notch_plugin_fx", 1) {}
  static std::string get_display_name() { return "notch"; }
};

}  // namespace oxel::media::fx
