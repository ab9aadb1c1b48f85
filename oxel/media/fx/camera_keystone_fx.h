#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "camera_keystone" effect; it draws nothing yet and keeps its saved settings.
class camera_keystone_fx : public fx_placeholder {
 public:
  camera_keystone_fx() : fx_placeholder(get_display_name(), "camera_keystone_fx", 0) {}
  static std::string get_display_name() { return "camera_keystone"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
