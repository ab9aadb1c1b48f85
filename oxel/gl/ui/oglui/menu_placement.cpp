#include "oxel/gl/ui/oglui/menu_placement.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/oglui_interface.h"

namespace oxel::oglui {
namespace {

// The top of a menu `height` tall that would start at `top`, and the height
// it gets: moved up to end at the room's bottom when it passes it, and never
// above the room's top, where a menu taller than the room scrolls.
menu_place fitted_down(int top, int height, const menu_rectangle& room) {
  menu_place place;
  place.height = std::min(height, std::max(room.height(), 0));
  place.position.y() = std::max(room.y, std::min(top, room.bottom - place.height));
  return place;
}

// The left edge of a menu `width` wide that would start at `left`, kept inside the room.
int fitted_across(int left, int width, const menu_rectangle& room) {
  return std::max(room.x, std::min(left, room.right - width));
}

}  // namespace

menu_rectangle menu_room(const oglui_interface& ui, bool zoomable) {
  const vector2i far(ui.get_screen_width(), ui.get_screen_height());
  const vector2i top_left = zoomable ? ui.screen_to_ui(vector2i(0, 0)) : ui.screen_to_unzoomed(vector2i(0, 0));
  const vector2i bottom_right = zoomable ? ui.screen_to_ui(far) : ui.screen_to_unzoomed(far);
  return {top_left.x(), top_left.y(), bottom_right.x(), bottom_right.y()};
}

menu_place place_drop_down(const menu_rectangle& anchor, const vector2i& size, const menu_rectangle& room) {
  menu_place place;
  if (anchor.bottom + size.y() <= room.bottom) {
    place.position.y() = std::max(anchor.bottom, room.y);
    place.height = size.y();
  } else if (anchor.y - size.y() >= room.y) {
    place.position.y() = anchor.y - size.y();
    place.height = size.y();
  } else {
    // Over its anchor it would take the release of the press that opened it:
    // it keeps to the side with more room and scrolls there.
    const int below = room.bottom - std::max(anchor.bottom, room.y);
    const int above = std::min(anchor.y, room.bottom) - room.y;
    if (below >= above) {
      place.position.y() = std::max(anchor.bottom, room.y);
      place.height = std::max(below, 0);
    } else {
      place.position.y() = room.y;
      place.height = std::max(above, 0);
    }
  }
  place.position.x() = fitted_across(anchor.x, size.x(), room);
  return place;
}

menu_place place_at_point(const vector2i& point, const vector2i& size, const menu_rectangle& room) {
  menu_place place = fitted_down(point.y(), size.y(), room);
  place.position.x() = fitted_across(point.x(), size.x(), room);
  return place;
}

menu_place place_beside(const menu_rectangle& entry, const vector2i& size, const menu_rectangle& room, bool left,
                        bool* opens_left) {
  menu_place place = fitted_down(entry.y, size.y(), room);
  const bool right_fits = entry.right + size.x() <= room.right;
  const bool left_fits = entry.x - size.x() >= room.x;
  // Right unless asked or pushed left; a side without room gives way to one with it.
  bool to_left = left || !right_fits;
  if (to_left && !left_fits && right_fits) to_left = false;
  int x = to_left ? entry.x - size.x() : entry.right;
  if (!(to_left ? left_fits : right_fits)) x = fitted_across(x, size.x(), room);
  place.position.x() = x;
  if (opens_left) *opens_left = to_left;
  return place;
}

}  // namespace oxel::oglui
