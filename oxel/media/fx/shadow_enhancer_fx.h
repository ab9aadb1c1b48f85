#pragma once

#include <string>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "Shadow Enhancer" effect: redraws the edges of its first input as a
// field of random strokes or ellipses, added up on a cleared output, whose
// direction follows the edge and whose length follows the motion the second
// input shows (mid grey: no motion). The edges are found on the GPU on a
// reduced copy and walked on the CPU on a sampling grid. Needs both inputs.
class shadow_enhancer_fx : public light_fx {
 public:
  shadow_enhancer_fx();
  static std::string get_display_name() { return "Shadow Enhancer"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override {}
  // Draws with the C library's generator, which it never seeds; leaves the
  // blend state as it found it.
  void render(int width, int height) override;
  // A minimum above its maximum is swapped with it.
  void apply_parameters() override;
  void store_parameters() override;

  // The strokes the last frame drew.
  int last_stroke_count() const { return last_stroke_count_; }

  double edge_distance = 2.0;
  // Passed to the edge program, which does not use them.
  double edge_threshold = 0.01;
  double edge_power = 2.0;
  // Stroke angle range, degrees.
  double angle_min = 0.0;
  double angle_max = 30.0;
  // Stroke line width range, pixels.
  double width_min = 1.0;
  double width_max = 5.0;
  double length_min = 5.0;
  double length_max = 20.0;
  double red = 0.5;
  double green = 1.0;
  double blue = 0.25;
  double alpha = 0.05;
  // Stroke size multiplier.
  double movement_factor = 1.0;
  // Grid step of the edge walk, in analysis pixels.
  int sampling_rate = 2;
  // Divisor of the input size for the analysis.
  int resolution_factor = 2;
  // 0 lines, 1 ellipses; other values draw nothing.
  int render_mode = 0;
  // Reduced RGB copy of input 1, kept between frames.
  oxel::picture<3> motion_picture;

 private:
  void draw_stroke(float x, float y, float dx, float dy, float motion) const;
  int last_stroke_count_ = 0;
};

}  // namespace oxel::media::fx
