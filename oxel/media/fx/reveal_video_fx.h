#pragma once

#include <memory>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media {
class player;
}

namespace oxel::media::fx {

// The "reveal_video" effect: every frame of a video held in one 3D texture,
// scaled down to fit a memory budget and the GL's 3D limits; its input's
// brightness picks the frame each pixel shows.
class reveal_video_fx : public light_fx {
 public:
  reveal_video_fx();
  ~reveal_video_fx() override;
  static std::string get_display_name() { return "reveal_video"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  // Loads the video again when the file name or the budget changed.
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Reads every frame of `video_filename` into the volume. A file that does
  // not open, or has no pictures, leaves the volume as it was.
  void load_video();
  const gl::texture_3d& get_video_volume() const { return video_volume_; }
  // The scale of the last load (1: full size).
  double get_last_scale() const { return last_scale_; }

  std::string video_filename;
  double memory_budget = 1024.0;  // megabytes

 private:
  std::unique_ptr<player> player_;
  gl::texture_3d video_volume_;
  double last_scale_ = 1.0;
};

}  // namespace oxel::media::fx
