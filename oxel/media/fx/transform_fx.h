#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "platform/cg/cg.h"

namespace oxel::media::fx {

// The "transform_3D" effect; it draws nothing yet and keeps its saved settings.
// Its layer programs are compiled at registration.
class transform_fx : public fx_placeholder {
 public:
  transform_fx() : fx_placeholder(get_display_name(), "transform_fx", 1) {}
  static std::string get_display_name() { return "transform_3D"; }
  // Compiles the 17 layer programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() {
    if (platform::cg::is_profile_supported(platform::cg::profile::fragment)) load_layer_programs();
  }
};

}  // namespace oxel::media::fx
