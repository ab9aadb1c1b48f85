#pragma once

#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "test pattern" effect; it draws nothing yet and keeps its saved settings.
class test_pattern_fx : public fx_placeholder {
 public:
  test_pattern_fx() : fx_placeholder(get_display_name(), "test_pattern_fx", 0) {}
  static std::string get_display_name() { return "test pattern"; }
};

}  // namespace oxel::media::fx
