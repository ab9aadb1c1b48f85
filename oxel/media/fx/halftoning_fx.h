#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "halftoning" effect: the input reduced to black and white dots. The
// regular screen ("pattern" 4) draws a round dot per cell, its size following
// the cell's brightness; the threshold screens compare the brightness with a
// grey pattern (random noise, a sine grid, vertical sine bands or a one-texel
// checkerboard), re-rolled at "noise_frequency" and shifted at random each
// frame. A box blur softens the input first and the edges darken the result.
class halftoning_fx : public light_fx {
 public:
  halftoning_fx();
  static std::string get_display_name() { return "halftoning"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override;
  // Refreshes the pattern when due, blurs and draws the screen over the target.
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Builds the pattern of nw x nh texels (at least 1 x 1) into
  // `noise_picture` and `noise_texture`, unless it already holds it.
  void build_pattern(int nw, int nh);
  // How many times the pattern was built into the texture.
  int pattern_builds() const { return pattern_builds_; }

  gl::texture_rectangle noise_texture;
  gl::texture_rectangle blur_texture;
  oxel::picture<3> noise_picture;
  double edge_distance = 0.3f;
  double edge_power = 1.0;
  double noise_threshold = 0.18f;
  double noise_scale = 1.0;
  double noise_frequency = 1.0;
  int pattern = 4;
  int last_pattern = -1;
  // The monotonic millisecond clock at the last build (64 bits: it never wraps).
  std::int64_t last_noise_time = 0;
  bool noise_offset = true;

 private:
  int pattern_builds_ = 0;
};

}  // namespace oxel::media::fx
