#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "reveal_video" effect; it draws nothing yet and keeps its saved settings.
class reveal_video_fx : public fx_placeholder {
 public:
  reveal_video_fx() : fx_placeholder(get_display_name(), "reveal_video_fx", 1) {}
  static std::string get_display_name() { return "reveal_video"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
