#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "Gpgpu_Fluid FX" effect; it draws nothing yet and keeps its saved settings.
class Gpgpu_Fluid_fx : public fx_placeholder {
 public:
  Gpgpu_Fluid_fx() : fx_placeholder(get_display_name(), "Gpgpu_Fluid_fx", 2) {}
  static std::string get_display_name() { return "Gpgpu_Fluid FX"; }
};

}  // namespace oxel::media::fx
