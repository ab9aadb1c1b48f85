#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "warp map" effect; it draws nothing yet and keeps its saved settings.
class warp_map_fx : public fx_placeholder {
 public:
  warp_map_fx() : fx_placeholder(get_display_name(), "warp_map_fx", 2) {}
  static std::string get_display_name() { return "warp map"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
