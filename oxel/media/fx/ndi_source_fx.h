#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "ndi_out" effect; it draws nothing yet and keeps its saved settings.
class ndi_source_fx : public fx_placeholder {
 public:
  ndi_source_fx() : fx_placeholder(get_display_name(), "ndi_source_fx", 1) {}
  static std::string get_display_name() { return "ndi_out"; }
};

}  // namespace oxel::media::fx
