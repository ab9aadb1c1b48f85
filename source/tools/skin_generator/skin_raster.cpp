/*
 * Rasterises flat shapes into a float RGBA layer by testing sample points against a signed
 * distance. The constructors pack design-unit values into a shape; draw turns them into pixels
 * with to_pixels, asks distance about 16 points in each pixel and blends the covered share into
 * the layer. Pixels stay premultiplied through draw and compose, and to_picture divides the alpha
 * out again. The order of the values in `v` is shared by the constructors, to_pixels and distance,
 * so a change to one kind has to be made in all three.
 */
#include "source/tools/skin_generator/skin_raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skin_generator {
namespace {

// Counts along each axis, so a pixel has 16 samples and coverage moves in steps of 1/16.
constexpr int samples_per_side = 4;

// Values that are not given stay zero through the empty braces. The list may hold at most seven
// values, the size of `v`.
shape make(shape_kind kind, ink colour, std::initializer_list<float> values) {
  shape s{kind, colour, {}};
  std::copy(values.begin(), values.end(), s.v);
  return s;
}

float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Projects the point onto the segment and clamps t to its ends, so a point beyond an end is
// measured to that end; this gives lines their round ends. When both ends coincide, span is 0 and
// t stays 0, which avoids a division by zero.
float segment_distance(float px, float py, float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float span = dx * dx + dy * dy;
  const float t = span > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / span, 0.0f, 1.0f) : 0;
  return length(px - x0 - t * dx, py - y0 - t * dy);
}

float degrees_to_radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180; }

// Whether angle a (radians) lies on the way from a0 to a1 counted clockwise on screen.
bool angle_within(float a, float a0, float a1) {
  // The double fmod brings a difference of either sign into the range from 0 to one turn. From 350
  // to 10 degrees the raw span is -340, which becomes 20, so an arc may cross 0.
  const float turn = 2 * std::numbers::pi_v<float>;
  const float span = std::fmod(std::fmod(a1 - a0, turn) + turn, turn);
  const float offset = std::fmod(std::fmod(a - a0, turn) + turn, turn);
  return offset <= span;
}

// Signed distance in pixels from (x, y) to the shape's edge, negative inside;
// `v` holds the shape's values already turned into pixels.
float distance(shape_kind kind, const float* v, float x, float y) {
  switch (kind) {
    case shape_kind::rounded_rect: {
      const float cx = (v[0] + v[2]) / 2, cy = (v[1] + v[3]) / 2;
      const float hx = std::abs(v[2] - v[0]) / 2, hy = std::abs(v[3] - v[1]) / 2;
      // The radius is limited to half the shorter side: a 10 × 4 box with r = 5 gets r = 2.
      const float r = std::min({v[4], hx, hy});
      // Measured from the inner box that is left after taking r off each side. Near a corner both
      // values are positive and their length rounds it; inside, the larger of the two gives the
      // depth.
      const float qx = std::abs(x - cx) - hx + r, qy = std::abs(y - cy) - hy + r;
      return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    }
    case shape_kind::circle:
      return length(x - v[0], y - v[1]) - v[2];
    case shape_kind::ring:
      // The stroke spreads to both sides of the radius: r = 10 and w = 2 cover 9 to 11.
      return std::abs(length(x - v[0], y - v[1]) - v[2]) - v[3] / 2;
    case shape_kind::arc: {
      const float a0 = degrees_to_radians(v[4]), a1 = degrees_to_radians(v[5]);
      if (angle_within(std::atan2(y - v[1], x - v[0]), a0, a1))
        return std::abs(length(x - v[0], y - v[1]) - v[2]) - v[3] / 2;
      // Outside the sweep the nearest point of the centre line is one of its two ends, which makes
      // the ends round.
      const float end0 = length(x - v[0] - v[2] * std::cos(a0), y - v[1] - v[2] * std::sin(a0));
      const float end1 = length(x - v[0] - v[2] * std::cos(a1), y - v[1] - v[2] * std::sin(a1));
      return std::min(end0, end1) - v[3] / 2;
    }
    case shape_kind::line:
      return segment_distance(x, y, v[0], v[1], v[2], v[3]) - v[4] / 2;
    case shape_kind::triangle: {
      const float d = std::min({segment_distance(x, y, v[0], v[1], v[2], v[3]),
                                segment_distance(x, y, v[2], v[3], v[4], v[5]),
                                segment_distance(x, y, v[4], v[5], v[0], v[1])});
      // The sign of this cross product tells on which side of an edge the point lies. Three equal
      // signs mean inside, whichever way round the corners are given.
      const auto side = [&](float ax, float ay, float bx, float by) {
        return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
      };
      const float s0 = side(v[0], v[1], v[2], v[3]);
      const float s1 = side(v[2], v[3], v[4], v[5]);
      const float s2 = side(v[4], v[5], v[0], v[1]);
      const bool inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
      return inside ? -d : d;
    }
    case shape_kind::ellipse: {
      // Close to the true distance for the mild ellipses icons use.
      const float nx = (x - v[0]) / v[2], ny = (y - v[1]) / v[3];
      // Dividing by the radii makes the ellipse a unit circle, so neither may be zero. The sign is
      // exact, and draw looks at nothing else.
      return (length(nx, ny) - 1) * std::min(v[2], v[3]);
    }
  }
  return 1;
}

// The shape's values in pixels: coordinates placed, sizes scaled, angles kept.
void to_pixels(const shape& s, const placement& where, float* out) {
  const auto px = [&](float u) { return where.x + u * where.scale; };
  const auto py = [&](float u) { return where.y + u * where.scale; };
  const auto size = [&](float u) { return u * where.scale; };
  // The full copy carries over what no case below converts, such as an arc's angles in v[4] and
  // v[5].
  std::copy(s.v, s.v + 7, out);
  switch (s.kind) {
    case shape_kind::rounded_rect:
      out[0] = px(s.v[0]), out[1] = py(s.v[1]), out[2] = px(s.v[2]), out[3] = py(s.v[3]);
      out[4] = size(s.v[4]);
      break;
    case shape_kind::circle:
    case shape_kind::ring:
    case shape_kind::arc:
      out[0] = px(s.v[0]), out[1] = py(s.v[1]), out[2] = size(s.v[2]), out[3] = size(s.v[3]);
      break;
    case shape_kind::line:
      out[0] = px(s.v[0]), out[1] = py(s.v[1]), out[2] = px(s.v[2]), out[3] = py(s.v[3]);
      out[4] = size(s.v[4]);
      break;
    case shape_kind::triangle:
      for (int i = 0; i < 6; i += 2) out[i] = px(s.v[i]), out[i + 1] = py(s.v[i + 1]);
      break;
    case shape_kind::ellipse:
      out[0] = px(s.v[0]), out[1] = py(s.v[1]), out[2] = size(s.v[2]), out[3] = size(s.v[3]);
      break;
  }
}

}  // namespace

shape rounded_rect(float x0, float y0, float x1, float y1, float r, ink colour) {
  return make(shape_kind::rounded_rect, colour, {x0, y0, x1, y1, r});
}
shape circle(float cx, float cy, float r, ink colour) {
  return make(shape_kind::circle, colour, {cx, cy, r});
}
shape ring(float cx, float cy, float r, float w, ink colour) {
  return make(shape_kind::ring, colour, {cx, cy, r, w});
}
shape arc(float cx, float cy, float r, float w, float a0, float a1, ink colour) {
  return make(shape_kind::arc, colour, {cx, cy, r, w, a0, a1});
}
shape line(float x0, float y0, float x1, float y1, float w, ink colour) {
  return make(shape_kind::line, colour, {x0, y0, x1, y1, w});
}
shape triangle(float x0, float y0, float x1, float y1, float x2, float y2, ink colour) {
  return make(shape_kind::triangle, colour, {x0, y0, x1, y1, x2, y2});
}
shape ellipse(float cx, float cy, float rx, float ry, ink colour) {
  return make(shape_kind::ellipse, colour, {cx, cy, rx, ry});
}

canvas::canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}

void canvas::draw(const shape& s, const placement& where, const colour& fill) {
  float v[7];
  to_pixels(s, where, v);
  constexpr float step = 1.0f / samples_per_side;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      int inside = 0;
      for (int sy = 0; sy < samples_per_side; ++sy)
        for (int sx = 0; sx < samples_per_side; ++sx)
          if (distance(s.kind, v, x + (sx + 0.5f) * step, y + (sy + 0.5f) * step) <= 0) ++inside;
      if (inside == 0) continue;
      const float cover = static_cast<float>(inside) / (samples_per_side * samples_per_side);
      colour& p = pixels_[static_cast<std::size_t>(y * width_ + x)];
      if (s.colour == ink::cut) {
        // Premultiplied channels shrink together, and `fill` plays no part. With 8 of 16 samples
        // inside, half of the pixel remains.
        p.r *= 1 - cover, p.g *= 1 - cover, p.b *= 1 - cover, p.a *= 1 - cover;
        continue;
      }
      // `fill` has straight alpha, so its colour is multiplied by a here. White at alpha 0.5 over
      // 8 of 16 samples gives a = 0.25, and an empty pixel then holds 0.25 in all four channels.
      const float a = fill.a * cover;
      p.r = fill.r * a + p.r * (1 - a);
      p.g = fill.g * a + p.g * (1 - a);
      p.b = fill.b * a + p.b * (1 - a);
      p.a = a + p.a * (1 - a);
    }
}

// The top colour is added as it stands because it is already premultiplied. Pixels pair up by
// index, so the widths must match; the loop bound only keeps the access inside both layers.
void canvas::compose(const canvas& layer) {
  for (std::size_t i = 0; i < pixels_.size() && i < layer.pixels_.size(); ++i) {
    const colour& top = layer.pixels_[i];
    colour& p = pixels_[i];
    p.r = top.r + p.r * (1 - top.a);
    p.g = top.g + p.g * (1 - top.a);
    p.b = top.b + p.b * (1 - top.a);
    p.a = top.a + p.a * (1 - top.a);
  }
}

oxel::picture<4> canvas::to_picture() const {
  std::vector<std::uint8_t> bytes(pixels_.size() * 4);
  const auto byte = [](float value) {
    // Without the clamp, a value that rounding carried past 1 could reach 256 and wrap to 0.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
  };
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const colour& p = pixels_[static_cast<std::size_t>(y * width_ + x)];
      std::uint8_t* out = &bytes[static_cast<std::size_t>(((height_ - 1 - y) * width_ + x) * 4)];
      const float a = p.a;
      // An empty pixel has no colour to recover and would divide by zero, so it becomes black.
      out[0] = a > 0 ? byte(p.r / a) : 0;
      out[1] = a > 0 ? byte(p.g / a) : 0;
      out[2] = a > 0 ? byte(p.b / a) : 0;
      out[3] = byte(a);
    }
  return oxel::picture<4>(width_, height_, std::move(bytes));
}

}  // namespace skin_generator
