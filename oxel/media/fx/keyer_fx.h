#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "Keyer" effect; it draws nothing yet and keeps its saved settings.
class keyer_fx : public fx_placeholder {
 public:
  keyer_fx() : fx_placeholder(get_display_name(), "keyer_fx", 1) {}
  static std::string get_display_name() { return "Keyer"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
