#pragma once

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {

class oglui_interface;

// Where menus open: every menu (a menu bar's, a right-click menu, a nested
// menu) is placed through these, so that each one lies on the screen it opens
// on and every entry can be reached with the pointer.

// A rectangle in toolkit points: x and y its top left, right and bottom past its far edges.
struct menu_rectangle {
  int x = 0;
  int y = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - x; }
  int height() const { return bottom - y; }
};

// A menu's place: its top left corner and the height it gets. A height below
// the menu's own height means that the menu scrolls its entries.
struct menu_place {
  vector2i position;
  int height = 0;
};

// The part of the surface that shows, in the points of a menu that is
// zoomable (it follows the view's zoom and pan) or not.
menu_rectangle menu_room(const oglui_interface& ui, bool zoomable);

// A menu that drops from `anchor` (a menu bar's button): below it when it
// fits there, else above it when it fits there, else on the side with more
// room, as tall as that room and scrolling; never over the anchor. Across, it
// starts at the anchor's left edge, moved left so that it ends inside the
// room, never left of the room.
menu_place place_drop_down(const menu_rectangle& anchor, const vector2i& size, const menu_rectangle& room);

// A menu opened at a point (a right click): its top left corner there, moved
// left and up so that it ends inside the room, never left of the room or
// above it; a menu taller than the room gets the room's height and scrolls.
menu_place place_at_point(const vector2i& point, const vector2i& size, const menu_rectangle& room);

// A nested menu beside its entry (`entry`): its top at the entry's top,
// moved up until its bottom meets the room's, else as tall as the room and
// scrolling. Across, to the right of the entry, or to its left when `left`
// or when it would pass the room's right edge, and inside the room when
// neither side has room for it. `opens_left` tells which side was taken.
menu_place place_beside(const menu_rectangle& entry, const vector2i& size, const menu_rectangle& room, bool left,
                        bool* opens_left);

}  // namespace oxel::oglui
