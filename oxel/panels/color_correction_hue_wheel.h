#pragma once

#include <array>
#include <vector>

#include "oxel/gl/vertex_layouts.h"

namespace oxel {

// The hue wheel that the colour-correction panel draws for the shadows,
// midtones and highlights hue: a ring of the fully saturated hues with a white
// mark at the current hue. Angles run from the top, towards the left.
struct hue_wheel {
  // Ring steps of 4 degrees; two more vertices close the strip.
  static constexpr int step_degrees = 4;
  static constexpr int ring_vertex_count = 2 * (360 / step_degrees) + 2;
  static constexpr double inner_radius_ratio = 0.8;
  static constexpr float line_width = 5.0f;

  // The wheel of an item of `size` pixels at (x, y): the ring as a triangle
  // strip (outer, inner vertex per angle) and the mark at `hue_degrees` as a line.
  static hue_wheel make(double x, double y, double size, double hue_degrees, float alpha);

  // Draws the wheel with line smoothing and a line width of 5, restoring both.
  // Needs a current GL context; the caller has set the toolkit's drawing state.
  void draw() const;

  std::vector<gl::color_vertex_2f> ring;
  std::array<gl::color_vertex_2f, 2> mark;
};

// The RGB colour of a hue (0 to 1, wrapping) at full saturation and value.
std::array<float, 3> get_saturated_hue_color(double hue);

}  // namespace oxel
