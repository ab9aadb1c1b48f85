// The colour curves editor's plot: background, grid, curves, selection and marker.
#include <GL/glew.h>

#include <array>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Red, green, blue and master at full strength; inactive curves are drawn at a quarter.
constexpr std::array<std::array<float, 3>, color_curves::count> curve_colors = {{
    {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
}};
constexpr float active_strength = 0.8f;
// An inactive red curve is drawn as (0.2, 0, 0), an active one as (0.8, 0, 0).
constexpr float inactive_strength = 0.2f;

}  // namespace

// Paints back to front, so later steps cover earlier ones. It also records the plot area that
// picking and dragging rely on, so those work with the place of the last draw.
void color_curves_editor_widget::draw(const vector2i& origin, float alpha) {
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  gl::engine& gfx = *singleton<gl::engine>::get_instance();
  const int x = origin.x();
  const int y = origin.y();
  const int w = get_width();
  const int h = get_height();
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);

  ui.set_shader_state_color(color4(0.0, 0.0, 0.0, 1.0), 4, alpha * opacity_, 1.0f, false);
  gfx.draw_rectangle(fx, fy, static_cast<float>(w), static_cast<float>(h));

  gfx.set_color(0.5f, 0.5f, 0.5f, alpha);
  std::vector<gl::vertex_2f> grid;
  for (int i = 1; i <= 3; ++i) {
    // Multiplying before dividing keeps the rounding small: for a width of 258 the third line is
    // at 774 / 4 = 193, while 3 * (258 / 4) would give 192.
    const float gx = static_cast<float>(x + i * w / 4);
    const float gy = static_cast<float>(y + i * h / 4);
    grid.insert(grid.end(), {{gx, fy}, {gx, fy + static_cast<float>(h)}, {fx, gy}, {fx + static_cast<float>(w), gy}});
  }
  gfx.draw_float_vertices(grid, GL_LINES);

  // Must precede the curves and the selected points, which are read from `screen_points_` in
  // surface pixels.
  update_plot_area(origin, vector2i(w, h));

  for (int c = 0; c < curve_count; ++c) {
    const float k = curve_active_[c] ? active_strength : inactive_strength;
    const auto& rgb = curve_colors[c];
    gl::splines::draw_curve(screen_points_[c], rgb[0] * k, rgb[1] * k, rgb[2] * k, 2.0f, true, false, alpha);
  }

  {
    // The braces end both keepers' lifetime before the marker is drawn.
    const gl::state_keeper smooth(gl::graphic_state::point_smooth);
    const gl::state_keeper size(gl::graphic_state::point_size);
    gfx.set_point_size(10);
    ui.set_shader_state_color(color4(1.0, 1.0, 1.0, 1.0), 4, alpha, 1.0f, false);
    for (int c = 0; c < curve_count; ++c) {
      const int index = selected_point_[c];
      // -1 means no selection; the upper bound keeps an index from reaching past the points.
      if (index < 0 || index >= static_cast<int>(screen_points_[c].size())) continue;
      const auto& p = screen_points_[c][index].position;
      gfx.draw_point(static_cast<float>(p.x()), static_cast<float>(p.y()));
    }
  }

  // The initial -1 hides the line. A position of 0.25 in a plot at x = 100, 256 wide, puts it at
  // 164.
  if (marker_position_ >= 0.0f && marker_position_ <= 1.0f) {
    const float mx = fx + static_cast<float>(w) * marker_position_;
    gfx.set_color(1, 0, 0, alpha);
    gfx.draw_line(mx, fy, mx, fy + static_cast<float>(h));
  }
}

}  // namespace oxel::oglui
