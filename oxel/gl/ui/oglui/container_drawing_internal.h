#pragma once

#include <algorithm>
#include <array>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui::detail {

// Skin styles of a container's decorations.
inline constexpr int title_bar_style = 7;
inline constexpr int minimize_button_style = 10;
inline constexpr int fit_button_style = 11;
inline constexpr int info_button_style = 14;
inline constexpr int resize_grip_style = 41;
inline constexpr int folded_button_style = 146;
inline constexpr int unfolded_button_style = 147;

// (x, y, width, height) in GL window coordinates.
using gl_rectangle = std::array<int, 4>;

// A toolkit point of the container on the surface.
inline vector2i to_surface(const oglui_interface& ui, bool zoomable, const vector2i& point) {
  return zoomable ? ui.to_window_position(point) : ui.to_unzoomed_window_position(point);
}

// The overlap of two rectangles; width or height 0 or less when they do not meet.
inline gl_rectangle intersect(const gl_rectangle& a, const gl_rectangle& b) {
  const int left = std::max(a[0], b[0]);
  const int bottom = std::max(a[1], b[1]);
  const int right = std::min(a[0] + a[2], b[0] + b[2]);
  const int top = std::min(a[1] + a[3], b[1] + b[3]);
  return {left, bottom, right - left, top - bottom};
}

inline bool is_empty(const gl_rectangle& r) { return r[2] <= 0 || r[3] <= 0; }

// The surface rectangle between two corners (top left, bottom right), clamped
// to the surface, in GL window coordinates.
inline gl_rectangle surface_to_gl(const oglui_interface& ui, vector2i top_left, vector2i bottom_right) {
  const int width = ui.get_screen_width();
  const int height = ui.get_screen_height();
  top_left = vector2i(std::clamp(top_left.x(), 0, width), std::clamp(top_left.y(), 0, height));
  bottom_right =
      vector2i(std::clamp(bottom_right.x(), 0, width), std::clamp(bottom_right.y(), 0, height));
  return {top_left.x(), height - bottom_right.y(), bottom_right.x() - top_left.x(),
          bottom_right.y() - top_left.y()};
}

// The same between two toolkit points of a container, zoomed or not as it is.
inline gl_rectangle surface_rectangle(const oglui_interface& ui, bool zoomable, const vector2i& top_left,
                                      const vector2i& bottom_right) {
  return surface_to_gl(ui, to_surface(ui, zoomable, top_left), to_surface(ui, zoomable, bottom_right));
}

inline gl_rectangle whole_surface(const oglui_interface& ui) {
  return {0, 0, ui.get_screen_width(), ui.get_screen_height()};
}

}  // namespace oxel::oglui::detail
