#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "solid color" effect; it draws nothing yet and keeps its saved settings.
class color_source_fx : public fx_placeholder {
 public:
  color_source_fx() : fx_placeholder(get_display_name(), "color_source_fx", 0) {}
  static std::string get_display_name() { return "solid color"; }
};

}  // namespace oxel::media::fx
