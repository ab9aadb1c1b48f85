#pragma once

#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "feedback_float" effect: the feedback loop in a floating-point
// accumulation, with the incoming picture held for a number of frames and
// weighed by a power, an extra fade-out blend, and offset, scale and gamma
// applied when the accumulation is shown.
class feedback_float_fx : public light_fx {
 public:
  feedback_float_fx();
  static std::string get_display_name() { return "feedback_float"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override;
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  const gl::texture_rectangle& get_accumulation() const { return accumulation_; }
  int get_frame_counter() const { return frame_counter_; }

  double position[3] = {0, 0, 0};
  double rotation[3] = {0, 0, 0};
  double scale[3] = {1, 1, 0};
  double skip_frame = 0.0;
  double afterimage = 0.0;
  double blend = 0.9;
  double blend_power = 1.0;
  double display_offset = 0.0;
  double display_scale = 1.0;
  double display_gamma = 1.0;
  int blend_function = 2;

 private:
  gl::framebuffer framebuffer_{0};
  gl::texture_rectangle target_;
  gl::texture_rectangle accumulation_;
  gl::texture_rectangle held_input_;
  int frame_counter_ = 0;
};

}  // namespace oxel::media::fx
