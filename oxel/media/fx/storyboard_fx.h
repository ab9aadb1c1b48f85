#pragma once

#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "storyboard" effect: captures its input at a set interval into the
// cells of a grid, left to right and top row first, and shows the grid.
class storyboard_fx : public light_fx {
 public:
  storyboard_fx();
  static std::string get_display_name() { return "storyboard"; }

  void init_gl() override {}
  void free_gl() override;
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  int get_capture_count() const { return capture_count_; }

  int tiling_x = 2;
  int tiling_y = 2;
  float frequency = 1.0f;  // seconds between two captures

 private:
  double last_capture_s_ = 0.0;
  int capture_count_ = 0;
  gl::texture_rectangle board_;
  gl::framebuffer framebuffer_{0};
};

}  // namespace oxel::media::fx
