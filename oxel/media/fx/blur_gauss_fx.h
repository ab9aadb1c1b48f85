#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "blur_gauss" effect: a separable blur, a horizontal pass then a
// vertical one, each with its own radius. With a glow power above 0 only the
// parts of the input brighter than the threshold are blurred, and the
// result is added back onto the input.
class blur_gauss_fx : public light_fx {
 public:
  blur_gauss_fx();
  static std::string get_display_name() { return "blur_gauss"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override { blur_texture.reset(); }
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  // The members in the effect's own tagged block (the sigma tag is
  // "blur_gauss_sigma"); reading ends with store_parameters.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // The copy of the target between passes.
  gl::texture_rectangle blur_texture;
  double blur_x = 1.0;
  double blur_y = 1.0;
  // Below 0.05 the fixed kernel is used.
  double sigma = 0.0;
  double displacement = 1.0;
  // 0: a plain blur.
  double glow_power = 0.0;
  double glow_threshold = 0.0;
};

}  // namespace oxel::media::fx
