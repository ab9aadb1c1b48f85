#pragma once

#include <string>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "test pattern" effect: colour bars over the whole output, at 75 %
// ("Output type" 0) or 100 % (1) level. Type 2 draws nothing, so the output
// keeps what its host drew; any other value is refused and the pattern stays.
class test_pattern_fx : public light_fx {
 public:
  test_pattern_fx();
  static std::string get_display_name() { return "test pattern"; }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;

  int output_type = 0;
};

}  // namespace oxel::media::fx
