#pragma once

#include <string>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "toon shader" effect; it draws nothing yet and keeps its saved settings.
class toon_shader_fx : public fx_placeholder {
 public:
  toon_shader_fx() : fx_placeholder(get_display_name(), "toon_shader_fx", 1) {}
  static std::string get_display_name() { return "toon shader"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }
};

}  // namespace oxel::media::fx
