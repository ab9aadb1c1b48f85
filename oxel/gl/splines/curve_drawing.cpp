/*
 * Draws editable Bezier curves with their control points and handles. curve_interface::draw maps a
 * curve in unit coordinates into a rectangle and lets the GL evaluator trace it in fixed steps,
 * while draw_curve takes points already in drawing coordinates and samples each segment by its
 * length. Both create the state keepers before changing any state, and both paint the curve first,
 * then the handle lines, then the dots, so that the dots are painted last.
 */
#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/singleton.h"

namespace oxel::gl::splines {
namespace {

// Evaluations per segment of the GL evaluator strip, at steps of 1/30 in single precision.
constexpr int evaluator_steps = 30;
constexpr float evaluator_step = 0.033333335f;

// Samples of one segment at most: more than the chord of any screen needs, and
// a bound on what a curve with absurd coordinates can ask for.
constexpr double max_samples_per_segment = 16384.0;

vertex_2f to_vertex(const vector2d& p) { return {static_cast<float>(p.x()), static_cast<float>(p.y())}; }

color_vertex_2f to_color_vertex(const vector2d& p, float r, float g, float b, float a) {
  return {r, g, b, a, static_cast<float>(p.x()), static_cast<float>(p.y())};
}

// The six states both drawing functions change and put back.
struct curve_state_keepers {
  state_keeper line_width{graphic_state::line_width};
  state_keeper point_size{graphic_state::point_size};
  state_keeper color{graphic_state::current_color};
  state_keeper multisample{graphic_state::multisample};
  state_keeper line_smooth{graphic_state::line_smooth};
  state_keeper point_smooth{graphic_state::point_smooth};
};

void set_smooth_drawing(engine& gfx) {
  gfx.enable_multisample(false);
  gfx.enable_line_smooth(true);
  gfx.enable_point_smooth(true);
  gfx.set_hint(hint_target::line_smooth, hint_mode::nicest);
}

}  // namespace

void curve_interface::draw(double x0, double y0, double width, double height,
                           const color4d& curve_color, const color4d& point_color,
                           bool show_handles, const color4d& handle_color) const {
  engine& gfx = *singleton<engine>::get_instance();
  const curve_state_keepers keepers;
  set_smooth_drawing(gfx);
  gfx.set_line_width(3);
  gfx.set_color(curve_color);

  // Curve y grows upwards and window y downwards, hence 1 - y. With x0 10, y0 20, width 200 and
  // height 100, the point (0.25, 0.75) lands on (60, 45).
  const auto to_window = [&](const vector2d& p) {
    return vector2d(x0 + width * p.x(), y0 + height * (1.0 - p.y()));
  };
  const std::size_t count = control_points.size();

  glEnable(GL_MAP1_VERTEX_3);
  // Written as i + 1 < count because count - 1 would wrap round for an empty curve; no points or a
  // single one give no segment.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const control_point& a = control_points[i];
    const control_point& b = control_points[i + 1];
    // Four control points of x, y and z, where z stays 0. The 3 and 4 passed to glMap1f are the
    // floats per point and the number of points.
    GLfloat mapped[4 * 3] = {};
    const vector2d* inner[] = {&a.position, &a.ease_out, &b.ease_in, &b.position};
    for (int k = 0; k < 4; ++k) {
      const vector2d w = to_window(*inner[k]);
      mapped[k * 3] = static_cast<GLfloat>(w.x());
      mapped[k * 3 + 1] = static_cast<GLfloat>(w.y());
    }
    glMap1f(GL_MAP1_VERTEX_3, 0.0f, 1.0f, 3, 4, mapped);
    glBegin(GL_LINE_STRIP);
    // The loop includes both ends, so a segment has 31 vertices and meets the next one at their
    // shared point.
    for (int k = 0; k <= evaluator_steps; ++k) glEvalCoord1f(static_cast<float>(k) * evaluator_step);
    glEnd();
  }
  // The evaluator switch is not among the kept states, so it is turned off by hand.
  glDisable(GL_MAP1_VERTEX_3);

  if (show_handles) {
    gfx.set_line_width(2);
    gfx.set_color(handle_color);
    std::vector<vertex_2f> lines;
    for (std::size_t i = 0; i < count; ++i) {
      const vertex_2f at = to_vertex(to_window(control_points[i].position));
      // The first point has no incoming segment and the last no outgoing one, so those handles are
      // left out. draw_ease_in and draw_ease_out are used unmapped and must already hold window
      // coordinates, unlike position.
      if (i > 0) lines.insert(lines.end(), {at, to_vertex(control_points[i].draw_ease_in)});
      if (i + 1 < count) lines.insert(lines.end(), {at, to_vertex(control_points[i].draw_ease_out)});
    }
    gfx.draw_float_vertices(lines, GL_LINES);
  }

  for (std::size_t i = 0; i < count; ++i) {
    // The index is compared as int, so a negative current_point matches no point and none is
    // highlighted.
    const bool current = static_cast<int>(i) == current_point;
    // The size changes from point to point, which is why each is drawn by its own call.
    gfx.set_point_size(current ? 9.0f : 7.0f);
    if (current)
      gfx.set_color(1, 0, 0, 1);
    else
      gfx.set_color(point_color);
    gfx.draw_point(static_cast<float>(to_window(control_points[i].position).x()),
                   static_cast<float>(to_window(control_points[i].position).y()));
  }
  if (show_handles) {
    gfx.set_point_size(7.0f);
    gfx.set_color(handle_color);
    std::vector<vertex_2f> handles;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) handles.push_back(to_vertex(control_points[i].draw_ease_in));
      if (i + 1 < count) handles.push_back(to_vertex(control_points[i].draw_ease_out));
    }
    gfx.draw_float_vertices(handles, GL_POINTS);
  }
}

void draw_curve(const std::vector<control_point>& points, float r, float g, float b,
                float line_width, bool draw_points, bool draw_handles, float alpha) {
  // Besides skipping curves without a segment, this makes the size() - 2 and size() - 1 below
  // valid.
  if (points.size() < 2) return;
  engine& gfx = *singleton<engine>::get_instance();
  gfx.clear_depth();
  const curve_state_keepers keepers;
  set_smooth_drawing(gfx);
  gfx.set_color(r, g, b, alpha);
  gfx.set_line_width(line_width);

  std::vector<vertex_2f> samples;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // One sample is taken per whole unit of chord: a chord of 120.7 gives 120 samples at t = 0,
    // 1/120 and so on to 119/120. The segment's end is left to the next segment's t = 0, so joints
    // are not doubled. Chords under 1 add nothing.
    const double chord = math::distance(points[i].position, points[i + 1].position);
    // NaN chords give no samples; huge ones are bounded.
    const int n = chord >= 1.0 ? static_cast<int>(std::min(chord, max_samples_per_segment)) : 0;
    for (int k = 0; k < n; ++k)
      samples.push_back(to_vertex(bezier_point(points[i], points[i + 1], static_cast<double>(k) / n)));
  }
  // No segment follows the last one, so its end at t = 1 is added here. It also means samples is
  // never empty.
  samples.push_back(to_vertex(bezier_point(points[points.size() - 2], points.back(), 1.0)));
  gfx.draw_float_vertices(samples, GL_LINE_STRIP);

  const std::size_t last = points.size() - 1;
  if (draw_handles) {
    gfx.clear_depth();
    gfx.set_color(0.5f, 0.3f, 0.0f, alpha);
    gfx.set_line_width(1);
    std::vector<vertex_2f> lines;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const control_point& p = points[i];
      // Handles show only for points that are selected and have them switched on; the dots below
      // apply the same test.
      if (!p.selected || !p.ease_visible) continue;
      if (i > 0) lines.insert(lines.end(), {to_vertex(p.position), to_vertex(p.draw_ease_in)});
      if (i < last) lines.insert(lines.end(), {to_vertex(p.draw_ease_out), to_vertex(p.position)});
    }
    gfx.draw_float_vertices(lines, GL_LINES);
  }

  if (draw_points) {
    gfx.set_point_size(7);
    // Each vertex carries its own colour, so points and handles of different colours go out in one
    // call.
    std::vector<color_vertex_2f> dots;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const control_point& p = points[i];
      if (p.selected)
        dots.push_back(to_color_vertex(p.position, 1.0f, 0.0f, 0.0f, alpha));
      else
        dots.push_back(to_color_vertex(p.position, 0.1f, 0.2f, 0.8f, alpha));
      // The point's own dot is already added by now, so only its handle dots are skipped.
      if (!p.selected || !p.ease_visible) continue;
      if (i > 0) dots.push_back(to_color_vertex(p.draw_ease_in, 1.0f, 0.7f, 0.0f, alpha));
      if (i < last) dots.push_back(to_color_vertex(p.draw_ease_out, 1.0f, 0.7f, 0.0f, alpha));
    }
    gfx.draw_colored_vertices_2d(dots, GL_POINTS);
  }
}

}  // namespace oxel::gl::splines
