#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "keystone" effect; it draws nothing yet and keeps its saved settings.
class keystone_fx : public fx_placeholder {
 public:
  keystone_fx() : fx_placeholder(get_display_name(), "keystone_fx", 1) {}
  static std::string get_display_name() { return "keystone"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
