#pragma once

#include <string>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "curtain_fx" effect; it draws nothing yet and keeps its saved settings.
class curtain_fx : public blob_fx_placeholder {
 public:
  curtain_fx() : blob_fx_placeholder(get_display_name(), "curtain_fx", 2) {}
  static std::string get_display_name() { return "curtain_fx"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }
};

}  // namespace oxel::media::fx
