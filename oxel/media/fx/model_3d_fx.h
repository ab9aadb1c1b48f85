#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "3D" effect; it draws nothing yet and keeps its saved settings.
class model_3d_fx : public fx_placeholder {
 public:
  model_3d_fx() : fx_placeholder(get_display_name(), "model_3d_fx", 1) {}
  static std::string get_display_name() { return "3D"; }
};

}  // namespace oxel::media::fx
