#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "defocus" effect; it draws nothing yet and keeps its saved settings.
class defocus_fx : public fx_placeholder {
 public:
  defocus_fx() : fx_placeholder(get_display_name(), "defocus_fx", 2) {}
  static std::string get_display_name() { return "defocus"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
