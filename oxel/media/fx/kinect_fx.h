#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "Kinect_3D_Render" effect; it draws nothing yet and keeps its saved settings.
class kinect_fx : public fx_placeholder {
 public:
  kinect_fx() : fx_placeholder(get_display_name(), "kinect_fx", 2) {}
  static std::string get_display_name() { return "Kinect_3D_Render"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
