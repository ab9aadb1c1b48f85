#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "shape_ripple" effect; it draws nothing yet and keeps its saved settings.
class shape_ripple_fx : public blob_fx_placeholder {
 public:
  shape_ripple_fx() : blob_fx_placeholder(get_display_name(), "shape_ripple_fx", 0) {}
  static std::string get_display_name() { return "shape_ripple"; }
};

}  // namespace oxel::media::fx
