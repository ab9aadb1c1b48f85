#pragma once

#include <memory>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "defocus" effect: a lens out of focus. Every pixel becomes the mean of
// its neighbourhood weighted by an aperture shape (a disk, a ring, a regular
// polygon, or the second input), and bright samples are boosted so that
// highlights bloom into the shape. Radii above 1 are filtered on a copy
// reduced by min(sqrt(radius), 5) through one shared "rescale" effect.
class defocus_fx : public light_fx {
 public:
  defocus_fx();
  static std::string get_display_name() { return "defocus"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // Resets the work texture; the pattern stays.
  void free_gl() override { work_texture.reset(); }
  // Reads the parameters directly: needs both inputs.
  void render(int width, int height) override;

  // How a radius is filtered: the factor the input is reduced by (1: not at
  // all) and the radius on that copy.
  struct reduction {
    double factor = 1.0;
    double radius = 0.0;
  };
  static reduction reduction_for(double radius);

  // The process-wide "rescale" effect that reduces the input, made through
  // the factory on first use; null while the factory cannot make it.
  static light_fx* shared_rescale();
  // How many times the aperture pattern was drawn by this effect.
  int pattern_builds() const { return pattern_builds_; }

  gl::texture_rectangle work_texture;
  // The 100 x 100 picture of the aperture shape.
  gl::texture_rectangle pattern_texture;
  // The shape drawn into pattern_texture; -1 before the first.
  int pattern_shape = -1;

 private:
  void build_pattern(int shape);
  int pattern_builds_ = 0;
};

}  // namespace oxel::media::fx
