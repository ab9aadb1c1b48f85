#pragma once

#include <string>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "metaballs" effect; it draws nothing yet and keeps its saved settings.
class metaballs_fx : public fx_placeholder {
 public:
  metaballs_fx() : fx_placeholder(get_display_name(), "metaballs_fx", 0) {}
  static std::string get_display_name() { return "metaballs"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }
};

}  // namespace oxel::media::fx
