#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "movement analyzer" effect; it draws nothing yet and keeps its saved settings.
class movement_analyzer_fx : public fx_placeholder {
 public:
  movement_analyzer_fx() : fx_placeholder(get_display_name(), "movement_analyzer_fx", 1) {}
  static std::string get_display_name() { return "movement analyzer"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
