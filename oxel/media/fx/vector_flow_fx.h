#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "vector_flow" effect; it draws nothing yet and keeps its saved settings.
class vector_flow_fx : public fx_placeholder {
 public:
  vector_flow_fx() : fx_placeholder(get_display_name(), "vector_flow_fx", 1) {}
  static std::string get_display_name() { return "vector_flow"; }
  // Compiles the effect's programs once, at registration; none yet.
  static void load_shaders() {}
};

}  // namespace oxel::media::fx
