#pragma once

#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "skip_frame" effect: holds a copy of its input and refreshes it only
// every few frames, which lowers the visible frame rate.
class skip_frame_fx : public light_fx {
 public:
  skip_frame_fx();
  static std::string get_display_name() { return "skip_frame"; }

  void init_gl() override {}
  void free_gl() override { held_frame_.reset(); }
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  int get_frame_counter() const { return frame_counter_; }
  // How many times the held frame was refreshed.
  int get_refresh_count() const { return refresh_count_; }

  // The held frame is refreshed every int(skip_frame x 100) counts.
  float skip_frame = 0.1f;

 private:
  int frame_counter_ = 0;
  int refresh_count_ = 0;
  gl::texture_rectangle held_frame_;
};

}  // namespace oxel::media::fx
