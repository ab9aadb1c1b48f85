#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "transform_3D" effect; it draws nothing yet and keeps its saved settings.
class transform_fx : public fx_placeholder {
 public:
  transform_fx() : fx_placeholder(get_display_name(), "transform_fx", 1) {}
  static std::string get_display_name() { return "transform_3D"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
