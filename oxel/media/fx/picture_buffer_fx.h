#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "picture_buffer_fx" effect; it draws nothing yet and keeps its saved settings.
class picture_buffer_fx : public fx_placeholder {
 public:
  picture_buffer_fx() : fx_placeholder(get_display_name(), "picture_buffer_fx", 1) {}
  static std::string get_display_name() { return "picture_buffer_fx"; }
};

}  // namespace oxel::media::fx
