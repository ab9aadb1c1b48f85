#pragma once

#include "oxel/gl/ui/oglui/oglui_types.h"

// The pointer record's codes as the clickable items (buttons, toggles, check
// boxes, lines) read them.
namespace oxel::oglui::detail {

inline constexpr int pointer_left_button = 0;
inline constexpr int pointer_press = 0;
inline constexpr int pointer_release = 1;
inline constexpr int pointer_drag = 3;
inline constexpr int pointer_double_click = 4;

// Both edges count as inside, unlike the item's hit test.
inline bool is_inside_bounds(const vector2i& point, const vector2i& size) {
  return point.x() >= 0 && point.x() <= size.x() && point.y() >= 0 && point.y() <= size.y();
}

}  // namespace oxel::oglui::detail
