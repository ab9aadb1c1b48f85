// The colour picker's two forms: colour bar, wheel, expander or bars and swatches.
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "oxel/color_utils.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::oglui {
namespace {

// Degrees between two rim vertices of the wheel.
constexpr int wheel_step_degrees = 4;

// Hue is a fraction of a full turn, not degrees: the wheel passes degrees / 360.0. Returning the
// array by value lets the calls nest inside vertex lists and bar stops.
std::array<double, 3> hsv_color(double h, double s, double v) {
  std::array<double, 3> rgb{};
  color_utils::hsv_to_rgb(rgb, h, s, v);
  return rgb;
}

gl::color_vertex_2f vertex(const std::array<double, 3>& rgb, float alpha, float x, float y) {
  return {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]), alpha, x, y};
}

// A horizontal bar as a strip whose colour runs through `stops`, evenly spaced.
void draw_gradient_bar(gl::engine& gfx, float x, float y, float length, float height,
                       const std::vector<std::array<double, 3>>& stops, float alpha) {
  std::vector<gl::color_vertex_2f> strip;
  // Needs at least two stops, because a single one would make `last` 0 and the division below 0 /
  // 0. With the seven stops of the hue bar, stop 3 lands at 3 / 6, the middle of the bar.
  const float last = static_cast<float>(stops.size() - 1);
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const float sx = x + length * static_cast<float>(i) / last;
    // Each stop gives one vertex on either long edge in the same colour, so the strip blends along
    // the length and stays even across the height.
    strip.push_back(vertex(stops[i], alpha, sx, y));
    strip.push_back(vertex(stops[i], alpha, sx, y + height));
  }
  gfx.draw_colored_vertices_2d(strip, GL_TRIANGLE_STRIP);
}

// The white caret under a bar at the component's place.
void draw_caret(gl::engine& gfx, float x, float y, float alpha) {
  const gl::state_keeper smooth(gl::graphic_state::line_smooth);
  const gl::state_keeper width(gl::graphic_state::line_width);
  gfx.enable_line_smooth(true);
  gfx.set_line_width(2);
  gfx.set_color(1, 1, 1, alpha);
  // The tip is 3 above the given y. The bars pass b.y + 13, so the tip touches the bar's edge at
  // b.y + 10.
  gfx.draw_float_vertices({{x - 3, y}, {x, y - 3}, {x + 3, y}}, GL_LINE_STRIP);
}

}  // namespace

// Both forms share the colour bar, wheel and marker; the compact one then draws its arrow and
// returns early. Shader state 4 is set before shapes drawn in plain or vertex colours, and both
// exits leave state 1 behind. The distances are worked out here, not read from
// `color_picker_layout`, so a change to either has to be matched in the other or the pointer will
// miss what is drawn.
void color_picker::render(const vector2i& origin, float alpha) {
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  gl::engine& gfx = *singleton<gl::engine>::get_instance();
  const float x0 = static_cast<float>(origin.x());
  const float y0 = static_cast<float>(origin.y());
  const int w = get_width();
  // Leaves a margin of 10 on both sides: a width of 140 gives a radius of 60, with the wheel's
  // centre at (70, 100) from the origin.
  const int r = (w - 20) / 2;
  const auto default_shader = [&ui] { ui.set_shader_state(1, 1.0f, 1.0f, false); };

  // The chosen colour across the top.
  ui.set_shader_state(4, 1.0f, 1.0f, false);
  gfx.set_color(static_cast<float>(color_.x()), static_cast<float>(color_.y()),
                static_cast<float>(color_.z()), alpha);
  gfx.draw_rectangle(x0 + 10, y0 + 10, static_cast<float>(w - 20), 20);
  {
    const gl::state_keeper smooth(gl::graphic_state::line_smooth);
    const gl::state_keeper width(gl::graphic_state::line_width);
    gfx.enable_line_smooth(true);
    gfx.set_line_width(1);
    gfx.set_color(1, 1, 1, alpha);
    gfx.draw_rectangle_outline(x0 + 10, y0 + 10, static_cast<float>(w - 20), 20);
  }
  default_shader();

  // The wheel at the picker's value, hue 0 straight below the centre.
  const float cx = x0 + static_cast<float>(r + 10);
  const float cy = y0 + static_cast<float>(r + 40);
  const double h = hsv_.x();
  const double s = hsv_.y();
  const double v = hsv_.z();
  ui.set_shader_state(4, 1.0f, 1.0f, false);
  // The centre has saturation 0 and the rim saturation 1, so blending across each triangle fills
  // in the saturations between them.
  std::vector<gl::color_vertex_2f> fan{vertex(hsv_color(0, 0, v), alpha, cx, cy)};
  const float fr = static_cast<float>(r);
  for (int degrees = 0; degrees < 360; degrees += wheel_step_degrees) {
    // Minus sine and plus cosine put 0 degrees at (cx, cy + r) and 90 degrees at (cx - r, cy). The
    // marker below uses the same signs and must keep them to sit on its own colour.
    const double a = degrees * std::numbers::pi / 180.0;
    fan.push_back(vertex(hsv_color(degrees / 360.0, 1, v), alpha,
                         cx - fr * static_cast<float>(std::sin(a)), cy + fr * static_cast<float>(std::cos(a))));
  }
  // Repeats the first rim vertex; without it the wedge from 356 to 360 degrees would stay open.
  fan.push_back(vertex(hsv_color(0, 1, v), alpha, cx, cy + fr));
  gfx.draw_colored_vertices_2d(fan, GL_TRIANGLE_FAN);

  // The marker where the colour lies on the wheel.
  {
    // Hue gives the angle and saturation the share of the radius. With r = 60, h = 0.25 and s =
    // 0.5 the marker is 30 to the left of the centre; at saturation 0 it is on the centre.
    const float mx = cx - static_cast<float>(std::sin(2 * std::numbers::pi * h) * r * s);
    const float my = cy + static_cast<float>(std::cos(2 * std::numbers::pi * h) * r * s);
    const gl::state_keeper smooth(gl::graphic_state::line_smooth);
    const gl::state_keeper width(gl::graphic_state::line_width);
    gfx.enable_line_smooth(true);
    gfx.set_line_width(2);
    gfx.set_color(0, 0, 0, 0.8f * alpha);
    gfx.draw_rectangle_outline(mx - 2, my - 2, 4, 4);
  }
  default_shader();

  if (!is_extended_) {
    ui.set_shader_state(4, 1.0f, 1.0f, false);
    const float tip_x = x0 + static_cast<float>(w / 2);
    const float tip_y = y0 + static_cast<float>(2 * r + 70);
    const gl::state_keeper smooth(gl::graphic_state::line_smooth);
    const gl::state_keeper width(gl::graphic_state::line_width);
    gfx.enable_line_smooth(true);
    gfx.set_line_width(2);
    gfx.set_color(1, 1, 1, alpha);
    gfx.draw_float_vertices({{tip_x - 6, tip_y - 6}, {tip_x, tip_y}, {tip_x + 6, tip_y - 6}}, GL_LINE_STRIP);
    ui.set_shader_state(1, 1.0f, 1.0f, false);
    return;
  }

  ui.set_shader_state(4, 1.0f, 1.0f, false);
  // Two columns of bars with margins of 10 and a gap of 20. At width 140 each bar is 50 long: the
  // left ones run from 10 to 60, the right ones from 80 to 130.
  const float bl = static_cast<float>(w) * 0.5f - 20.0f;
  const float top = y0 + static_cast<float>(2 * r + 70);
  const float left = x0 + 10;
  const float right = x0 + 30 + bl;
  const double cr = color_.x();
  const double cg = color_.y();
  const double cb = color_.z();
  struct bar {
    float x, y;
    std::vector<std::array<double, 3>> stops;
    double value;
    const char* label;
  };
  // The R, G and B bars vary one component and hold the other two at their present values, so the
  // colour above the caret is the chosen one. The hue bar needs a stop at every sixth of a turn,
  // since between those a straight RGB blend follows the hue; saturation and value are linear in
  // RGB and need just their two ends.
  const std::vector<bar> bars = {
      {left, top, {{0, cg, cb}, {1, cg, cb}}, cr, "R : "},
      {left, top + 30, {{cr, 0, cb}, {cr, 1, cb}}, cg, "G : "},
      {left, top + 60, {{cr, cg, 0}, {cr, cg, 1}}, cb, "B : "},
      {right, top, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, h, "H : "},
      {right, top + 30, {hsv_color(h, 0, v), hsv_color(h, 1, v)}, s, "S : "},
      {right, top + 60, {hsv_color(h, s, 0), hsv_color(h, s, 1)}, v, "V : "},
  };
  for (const bar& b : bars) {
    draw_gradient_bar(gfx, b.x, b.y, bl, 10, b.stops, alpha);
    // The value, 0 to 1, is also the place along the bar: 0.5 on a bar 50 long puts the caret 25
    // from its start.
    draw_caret(gfx, b.x + bl * static_cast<float>(b.value), b.y + 13, alpha);
    ui.draw_text(label_cache_, static_cast<int>(b.x), static_cast<int>(b.y) - 1,
                 b.label + string_utils::to_fixed_string(b.value, 3), alpha, font_);
    // Set again after the label so that the next bar starts in state 4, whatever state the text
    // drawing leaves.
    ui.set_shader_state(4, 1.0f, 1.0f, false);
  }
  ui.set_shader_state(1, 1.0f, 1.0f, false);
  ui.set_shader_state(4, 1.0f, 1.0f, false);

  // Six swatches and five gaps of 10 fill the width less both margins: 6 * side + 50 = w - 20. At
  // width 140 a side is about 11.67.
  const float side = static_cast<float>(w - 70) / 6.0f;
  // The upper row starts three swatch sides past the top of the last bars; at width 140 that is
  // 250 + 35 = 285 from the origin.
  const float upper = top + 60 + 3 * side;
  for (int i = 0; i < swatch_count; ++i) {
    const color4 c = get_swatch_color(i);
    const int column = i % 6;
    gfx.set_color(static_cast<float>(c.x()), static_cast<float>(c.y()), static_cast<float>(c.z()), alpha);
    gfx.draw_rectangle(x0 + 10 + static_cast<float>(column) * (side + 10), i < 6 ? upper : upper + side + 10,
                       side, side);
  }
  ui.set_shader_state(1, 1.0f, 1.0f, false);
}

}  // namespace oxel::oglui
