#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "Pattern Detector" effect; it draws nothing yet and keeps its saved settings.
class pattern_detector_fx : public fx_placeholder {
 public:
  pattern_detector_fx() : fx_placeholder(get_display_name(), "pattern_detector_fx", 1) {}
  static std::string get_display_name() { return "Pattern Detector"; }
};

}  // namespace oxel::media::fx
