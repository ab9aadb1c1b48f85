#pragma once

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {
class oglui_interface;
}

namespace oxel::oglui::detail {

// Narrows the scissor box to a rectangle of toolkit points (corners top left
// and bottom right, taken through the view's zoom and pan when `zoomable`)
// and switches scissoring on. False, with the scissor state unchanged, when
// the rectangle does not meet the current box (the whole surface when
// scissoring is off). The caller saves and restores the scissor state.
bool clip_to_rectangle(const oglui_interface& ui, bool zoomable, const vector2i& top_left,
                       const vector2i& bottom_right);

}  // namespace oxel::oglui::detail
