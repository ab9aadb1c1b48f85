#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "metaballs" effect; it draws nothing yet and keeps its saved settings.
class metaballs_fx : public fx_placeholder {
 public:
  metaballs_fx() : fx_placeholder(get_display_name(), "metaballs_fx", 0) {}
  static std::string get_display_name() { return "metaballs"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
