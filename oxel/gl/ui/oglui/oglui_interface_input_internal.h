#pragma once

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui::detail {

// Reports, through the same assertion as the interface's accessor, a window
// message handled on a thread other than the one that made the interface.
void check_input_thread();

// A pointer message that no item took, as the application's mouse callback receives it.
mouse_event unclaimed_mouse_event(const vector2i& pointer, int width, int height, int button,
                                  int state);

}  // namespace oxel::oglui::detail
