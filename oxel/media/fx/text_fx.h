#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "text engine" effect; it draws nothing yet and keeps its saved settings.
class text_fx : public fx_placeholder {
 public:
  text_fx() : fx_placeholder(get_display_name(), "text_fx", 0) {}
  static std::string get_display_name() { return "text engine"; }
};

}  // namespace oxel::media::fx
