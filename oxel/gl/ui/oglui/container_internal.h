#pragma once

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {
class container;
class item;
}  // namespace oxel::oglui

namespace oxel::oglui::detail {

// Whether moving the focus to `candidate` keeps it "inside" the container: in
// its subtree, or in the open pop-up when that pop-up was opened from it.
bool is_inside_for_focus(const container& self, const item* candidate);

// The item that opened a pop-up, or null; only pop-up widgets have one.
const item* popup_owner(const container& popup);

// Whether the container, on top of the modal stack, darkens everything below
// it and holds back the key shortcuts; only message boxes ask for that.
bool blocks_shortcuts(const container& modal);

// Whether the point (container coordinates) lies on a resize grip of `grip`
// size in the corner (2, 4, 8, 10), edges included; any other corner has none.
bool on_resize_grip(const vector2i& point, const vector2i& size, const vector2i& grip, int corner);

// Tells the application that the container hid itself.
void report_hidden(container& self);

}  // namespace oxel::oglui::detail
