#pragma once

#include <deque>
#include <string>

#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "picture_buffer_fx" effect: keeps the most recent frames of its input,
// shrunk to a small size, as pictures in memory for other effects (found by
// name in the GL registry); its own output is the shrunk input.
class picture_buffer_fx : public light_fx {
 public:
  picture_buffer_fx();
  static std::string get_display_name() { return "picture_buffer_fx"; }

  void init_gl() override {}
  void free_gl() override { pictures_.clear(); }
  void render(int width, int height) override;

  // The kept frames, oldest first; 3 bytes per pixel in blue, green, red
  // order, bottom row first.
  const std::deque<oxel::picture<3>>& get_pictures() const { return pictures_; }

 private:
  std::deque<oxel::picture<3>> pictures_;
  int max_pictures_ = 500;
};

}  // namespace oxel::media::fx
