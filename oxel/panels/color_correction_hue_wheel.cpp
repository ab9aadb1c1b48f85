/*
 * Turns hues into saturated colours and builds and draws a ring of them with a white mark at the
 * chosen angle. The geometry is computed first as plain vertices; drawing then copies them into
 * short-lived vertex arrays, the ring before the mark so that the mark lies on top.
 */
#include "oxel/panels/color_correction_hue_wheel.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>

#include "oxel/gl/gl_vertex.h"

namespace oxel {

namespace {

constexpr double degrees_to_radians = std::numbers::pi / 180.0;

gl::color_vertex_2f make_vertex(double x, double y, const std::array<float, 3>& rgb, float alpha) {
  gl::color_vertex_2f v;
  v.r = rgb[0];
  v.g = rgb[1];
  v.b = rgb[2];
  v.a = alpha;
  v.x = static_cast<float>(x);
  v.y = static_cast<float>(y);
  return v;
}

// Copies the vertices into a fresh client array and draws them.
void draw_vertices(const gl::color_vertex_2f* vertices, std::uint32_t count, GLenum mode) {
  gl::gl_vertex_array<gl::color_vertex_2f> array;
  // If the array cannot be allocated or mapped, nothing is drawn.
  if (!array.allocate(count, GL_STREAM_DRAW)) return;
  gl::color_vertex_2f* out = array.map_buffer();
  if (out == nullptr) return;
  for (std::uint32_t i = 0; i < count; ++i) out[i] = vertices[i];
  array.unmap_buffer();
  array.draw_arrays(mode, 0, count);
}

}  // namespace

std::array<float, 3> get_saturated_hue_color(double hue) {
  double h = std::fmod(hue, 1.0);
  // fmod keeps the sign of its argument: -0.25 stays -0.25 and becomes 0.75 here.
  if (h < 0.0) h += 1.0;
  const double sector = h * 6.0;
  // A hue of 0.25 gives sector 1.5, so i = 1, f = 0.5 and the colour is {0.5, 1, 0}. The remainder
  // matters for a tiny negative hue, where adding 1.0 rounds to exactly 1.0 and the sector to 6.
  const int i = static_cast<int>(sector) % 6;
  const float f = static_cast<float>(sector - std::floor(sector));
  switch (i) {
    case 0: return {1.0f, f, 0.0f};
    case 1: return {1.0f - f, 1.0f, 0.0f};
    case 2: return {0.0f, 1.0f, f};
    case 3: return {0.0f, 1.0f - f, 1.0f};
    case 4: return {f, 0.0f, 1.0f};
    default: return {1.0f, 0.0f, 1.0f - f};
  }
}

hue_wheel hue_wheel::make(double x, double y, double size, double hue_degrees, float alpha) {
  const double outer = size / 2.0;
  const double inner = inner_radius_ratio * outer;
  const double cx = x + outer;
  const double cy = y + outer;
  hue_wheel wheel;
  wheel.ring.reserve(ring_vertex_count);
  for (int degrees = 0; degrees < 360; degrees += step_degrees) {
    const double a = degrees * degrees_to_radians;
    const auto rgb = get_saturated_hue_color(degrees / 360.0);
    // Subtracting the sine turns the ring leftwards: 0 degrees lies at cy + outer, 90 degrees at
    // cx - outer.
    wheel.ring.push_back(make_vertex(cx - std::sin(a) * outer, cy + std::cos(a) * outer, rgb, alpha));
    wheel.ring.push_back(make_vertex(cx - std::sin(a) * inner, cy + std::cos(a) * inner, rgb, alpha));
  }
  // The loop ends at 356 degrees; repeating the pair of angle 0 closes the last gap and brings the
  // 180 vertices to 182.
  const auto red = get_saturated_hue_color(0.0);
  wheel.ring.push_back(make_vertex(cx, cy + outer, red, alpha));
  wheel.ring.push_back(make_vertex(cx, cy + inner, red, alpha));

  const double h = hue_degrees * degrees_to_radians;
  const std::array<float, 3> white = {1.0f, 1.0f, 1.0f};
  wheel.mark[0] = make_vertex(cx - std::sin(h) * outer, cy + std::cos(h) * outer, white, alpha);
  wheel.mark[1] = make_vertex(cx - std::sin(h) * inner, cy + std::cos(h) * inner, white, alpha);
  return wheel;
}

void hue_wheel::draw() const {
  const GLboolean was_smooth = glIsEnabled(GL_LINE_SMOOTH);
  GLfloat previous_width = 1.0f;
  glGetFloatv(GL_LINE_WIDTH, &previous_width);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(line_width);

  draw_vertices(ring.data(), static_cast<std::uint32_t>(ring.size()), GL_TRIANGLE_STRIP);
  draw_vertices(mark.data(), static_cast<std::uint32_t>(mark.size()), GL_LINES);

  glLineWidth(previous_width);
  if (was_smooth)
    glEnable(GL_LINE_SMOOTH);
  else
    glDisable(GL_LINE_SMOOTH);
}

}  // namespace oxel
