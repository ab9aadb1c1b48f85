#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "clone" effect; it draws nothing yet and keeps its saved settings.
class clone_fx : public fx_placeholder {
 public:
  clone_fx() : fx_placeholder(get_display_name(), "clone_fx", 1) {}
  static std::string get_display_name() { return "clone"; }
};

}  // namespace oxel::media::fx
