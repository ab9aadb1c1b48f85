#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "Rutt-Etra-izer" effect; it draws nothing yet and keeps its saved settings.
class rutt_etra_izer_fx : public fx_placeholder {
 public:
  rutt_etra_izer_fx() : fx_placeholder(get_display_name(), "rutt_etra_izer_fx", 2) {}
  static std::string get_display_name() { return "Rutt-Etra-izer"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
