#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "oxel/picture/picture.h"

namespace skin_generator {

// Where a shape takes its colour from: the look's glyph colour, a fixed
// colour, or `cut`, which erases what the layer already holds.
enum class ink : std::uint8_t { glyph, cut, white, dark, red, green, blue, amber, accent, veil };

enum class shape_kind : std::uint8_t { rounded_rect, circle, ring, arc, line, triangle, ellipse };

// One flat shape in design units (a 16 × 16 box, y downwards); the meaning of
// `v` follows the kind (see the constructors below).
struct shape {
  shape_kind kind;
  ink colour;
  float v[7];
};

// Corners (x0, y0) and (x1, y1), corner radius r.
shape rounded_rect(float x0, float y0, float x1, float y1, float r, ink colour = ink::glyph);
shape circle(float cx, float cy, float r, ink colour = ink::glyph);
// A circle's outline of stroke width w.
shape ring(float cx, float cy, float r, float w, ink colour = ink::glyph);
// Part of a ring from angle a0 to a1 in degrees (0 = right, 90 = down), round ends.
shape arc(float cx, float cy, float r, float w, float a0, float a1, ink colour = ink::glyph);
// A stroke of width w with round ends.
shape line(float x0, float y0, float x1, float y1, float w, ink colour = ink::glyph);
shape triangle(float x0, float y0, float x1, float y1, float x2, float y2, ink colour = ink::glyph);
shape ellipse(float cx, float cy, float rx, float ry, ink colour = ink::glyph);

// A straight-alpha colour, 0 to 1.
struct colour {
  float r = 0, g = 0, b = 0, a = 0;
};

// Maps design units to pixels: pixel = offset + unit × scale.
struct placement {
  float x = 0, y = 0, scale = 1;
};

// A premultiplied RGBA layer drawn with 4 × 4 samples per pixel.
class canvas {
 public:
  canvas(int width, int height);
  // Paints (or, with ink::cut, erases) the shape; `fill` is its colour.
  void draw(const shape& s, const placement& where, const colour& fill);
  // Lays `layer` (of the same size) over this canvas.
  void compose(const canvas& layer);
  // Straight-alpha bytes, the top row of the canvas as the picture's last row,
  // which the PNG writer puts first in the file.
  oxel::picture<4> to_picture() const;

 private:
  int width_;
  int height_;
  std::vector<colour> pixels_;  // premultiplied
};

}  // namespace skin_generator
