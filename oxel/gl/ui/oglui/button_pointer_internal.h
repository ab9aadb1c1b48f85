#pragma once

#include "oxel/gl/ui/oglui/oglui_types.h"

// What the clickable items (buttons, toggles, check boxes) share about the pointer.
namespace oxel::oglui::detail {

// Both edges count as inside, unlike the item's hit test.
inline bool is_inside_bounds(const vector2i& point, const vector2i& size) {
  return point.x() >= 0 && point.x() <= size.x() && point.y() >= 0 && point.y() <= size.y();
}

}  // namespace oxel::oglui::detail
