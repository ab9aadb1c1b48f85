#pragma once

#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "feedback" effect: draws its input, then its own previous output moved,
// turned and scaled about the centre and blended over it with one of the GL
// blend functions; the second input can mask the fed-back picture.
class feedback_fx : public light_fx {
 public:
  feedback_fx();
  static std::string get_display_name() { return "feedback"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override { previous_output_.reset(); }
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  const gl::texture_rectangle& get_previous_output() const { return previous_output_; }

  // Turns are fractions of a full turn; z of position and scale has no parameter.
  double position[3] = {0, 0, 0};
  double rotation[3] = {0, 0, 0};
  double scale[3] = {1, 1, 0};
  double afterimage = 0.0;
  double blend = 0.9;
  int blend_function = 2;
  bool second_source_mask = false;

 private:
  gl::texture_rectangle previous_output_;
};

}  // namespace oxel::media::fx
