#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "quad_transfer" effect; it draws nothing yet and keeps its saved settings.
class quad_transfer_fx : public fx_placeholder {
 public:
  quad_transfer_fx() : fx_placeholder(get_display_name(), "quad_transfer_fx", 1) {}
  static std::string get_display_name() { return "quad_transfer"; }
};

}  // namespace oxel::media::fx
