#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "VCI Recorder V2" effect; it draws nothing yet and keeps its saved settings.
class vci_recorder_v2_fx : public fx_placeholder {
 public:
  vci_recorder_v2_fx() : fx_placeholder(get_display_name(), "vci_recorder_v2_fx", 1) {}
  static std::string get_display_name() { return "VCI Recorder V2"; }
};

}  // namespace oxel::media::fx
