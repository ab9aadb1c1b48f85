#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "seek_frame_fx" effect; it draws nothing yet and keeps its saved settings.
class seek_frame_fx : public fx_placeholder {
 public:
  seek_frame_fx() : fx_placeholder(get_display_name(), "seek_frame_fx", 0) {}
  static std::string get_display_name() { return "seek_frame_fx"; }
};

}  // namespace oxel::media::fx
