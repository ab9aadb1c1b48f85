#pragma once

#include <string>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "stutter fx" test picture: red vertical bars sweeping across the
// output, free-running or locked to the timeline's frames, so that dropped or
// repeated frames show.
class stutter_fx : public light_fx {
 public:
  stutter_fx();
  static std::string get_display_name() { return "stutter fx"; }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  // Horizontal position of the bars, 0 to 1, and the vertical centre of the last one.
  float get_bar_position() const { return bar_position_; }
  float get_bar_y() const { return bar_y_; }

 private:
  float bar_position_ = 0.0f;
  float bar_y_ = 0.0f;
};

}  // namespace oxel::media::fx
