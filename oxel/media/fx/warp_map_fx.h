#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "warp map" effect: the slope of the first input (a relief) pushes the
// sampling position in the second. In feedback mode the displaced result is
// displaced again in the next frame, with the fresh second input blended in
// a little each frame, so the picture flows along the relief. Needs exactly
// two inputs.
class warp_map_fx : public light_fx {
 public:
  warp_map_fx();
  static std::string get_display_name() { return "warp map"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // Empties the feedback picture: the next frame displaces input 1 again.
  void free_gl() override;
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // The last output, displaced again in the next frame (feedback mode).
  gl::texture_rectangle feedback_texture;
  // Displacement gain.
  double warp_power = 1.0;
  // Distance of the gradient samples, in texels.
  double warp_distance = 1.0;
  // Share of the displaced picture kept each frame in feedback mode.
  double warp_blend = 0.9;
  // Saved, no effect on the picture.
  double blur_size = 1.0;
  // Feedback mode.
  bool use_warp_blend = true;
};

}  // namespace oxel::media::fx
