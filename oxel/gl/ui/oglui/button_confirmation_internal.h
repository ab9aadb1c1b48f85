#pragma once

#include <string>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {
struct event;
}

namespace oxel::oglui::detail {

// Title of the modal box that guards an item's action.
inline constexpr const char* confirmation_box_title = "Confirmation Box";

// Opens the modal confirmation box at `position` (toolkit pixels) with the
// message: "OK" (Enter) sends `ok_event` and then the result 1, "Cancel"
// (Escape) `cancel_event` when it is set and then the result 0. The
// interface's modal stack owns the box.
void open_confirmation_box(const std::string& message, const vector2i& position,
                           const event& ok_event, const event& cancel_event);
void open_confirmation_box(const std::string& message, const vector2i& position,
                           const event& ok_event);

}  // namespace oxel::oglui::detail
