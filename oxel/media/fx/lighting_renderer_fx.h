#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "lighting renderer" effect; it draws nothing yet and keeps its saved settings.
class lighting_renderer_fx : public fx_placeholder {
 public:
  lighting_renderer_fx() : fx_placeholder(get_display_name(), "lighting_renderer_fx", 1) {}
  static std::string get_display_name() { return "lighting renderer"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
