#pragma once

#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "Rutt-Etra-izer" effect: a scan-line relief. The brightness of input
// 0 becomes depth and the picture is drawn as points, scan lines or quads
// coloured by input 1, seen through the scene's virtual camera chosen as
// "render_pov"; with none chosen (-1) it draws nothing. Saved through the
// base's form.
class rutt_etra_izer_fx : public light_fx {
 public:
  rutt_etra_izer_fx();
  static std::string get_display_name() { return "Rutt-Etra-izer"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  // Whether a height byte is drawn: never 0 or 255; not below min_depth x
  // 255 unless min_depth is 1 or more, not above max_depth x 255 unless
  // max_depth is 0 or less, and not further than max_distance x 255 from the
  // previous sample of its row (`previous` -1: none) unless max_distance is 0.
  static bool keeps_sample(int height, int previous, double min_depth, double max_depth, double max_distance);

  void init_gl() override {}
  // Empties the working texture.
  void free_gl() override { working_texture_.reset(); }
  // Nothing with "render_pov" below 0; otherwise `draw` through that
  // virtual camera's view when the scene has it, else in a unit view.
  void render(int width, int height) override;
  // Reads the heights from input 0's red (row 0 the picture's top) and draws
  // the relief, centred on the origin and "Scale" wide, textured by input 1.
  void draw(int width, int height) override;
  // "render_pov" lists the scene's virtual cameras.
  void refresh_parameter_choices() override;

  const oxel::picture<1>& get_heights() const { return heights_; }

 private:
  gl::texture_rectangle working_texture_;
  oxel::picture<1> heights_;
};

}  // namespace oxel::media::fx
