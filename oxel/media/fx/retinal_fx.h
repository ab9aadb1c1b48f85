#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "retinal" effect: an after-image. The red channel of the input,
// box-blurred and amplified into a grey picture, is averaged with the
// effect's previous output, so bright shapes leave fading trails. It can
// multiply the picture by its second input first, and a mirror mode adds a
// copy flipped left to right. Needs both inputs.
class retinal_fx : public light_fx {
 public:
  retinal_fx();
  static std::string get_display_name() { return "retinal"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // Empties both textures: the trail starts again.
  void free_gl() override;
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // The number of blur passes of a "blur" value: x, y, x, ... while the pass
  // number is below 2 x blur.
  static int blur_pass_count(double blur);
  // The blur passes the last frame made.
  int last_blur_passes() const { return last_blur_passes_; }

  gl::texture_rectangle frame_texture;
  // The previous output.
  gl::texture_rectangle trail_texture;
  // Saved, no effect on the picture.
  double warp_scale = 1.0;
  double retinal_power = 0.9;
  double blur_amount = 1.0;
  bool flip_retinal = false;
  bool retinal_keying = false;

 private:
  int last_blur_passes_ = 0;
};

}  // namespace oxel::media::fx
