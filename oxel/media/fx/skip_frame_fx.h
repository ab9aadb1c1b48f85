#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "skip_frame" effect; it draws nothing yet and keeps its saved settings.
class skip_frame_fx : public fx_placeholder {
 public:
  skip_frame_fx() : fx_placeholder(get_display_name(), "skip_frame_fx", 1) {}
  static std::string get_display_name() { return "skip_frame"; }
};

}  // namespace oxel::media::fx
