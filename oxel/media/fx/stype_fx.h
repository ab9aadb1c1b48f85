#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "stype" effect; it draws nothing yet and keeps its saved settings.
class stype_fx : public fx_placeholder {
 public:
  stype_fx() : fx_placeholder(get_display_name(), "stype_fx", 0) {}
  static std::string get_display_name() { return "stype"; }
};

}  // namespace oxel::media::fx
