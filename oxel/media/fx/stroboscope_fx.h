#pragma once

#include <string>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "Stroboscope FX" generator: white for the first ticks of each period,
// black for the rest; ticks are wall-clock ticks at a rate or the timeline's frames.
class stroboscope_fx : public light_fx {
 public:
  stroboscope_fx();
  static std::string get_display_name() { return "Stroboscope FX"; }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  // Whether the last render drew white.
  bool last_was_white() const { return last_white_; }

 private:
  bool last_white_ = false;
};

}  // namespace oxel::media::fx
