#pragma once

#include <vector>

#include "input_test_support.h"
#include "pointer_test_support.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"

namespace oxel::oglui::test {

// The middle of an item in surface pixels.
inline vector2i centre_of(const item& it) {
  const vector2i corner = it.get_absolute_position();
  return vector2i(corner.x() + it.get_width() / 2, corner.y() + it.get_height() / 2);
}

// An 800 x 600 surface whose application callback records every event.
class menu_fixture : public event_recording_fixture {
 protected:

  void move_to(const vector2i& p) { ui().on_mouse_move(p.x(), p.y()); }
  void click(const vector2i& p, int button = 0) {
    move_to(p);
    ui().on_mouse_button(p.x(), p.y(), button, press);
    ui().on_mouse_button(p.x(), p.y(), button, release);
  }
  // The events of one kind, in order.
  std::vector<event> of_kind(int type, int kind) const {
    std::vector<event> found;
    for (const event& e : events)
      if (e.type == type && e.event_type == kind) found.push_back(e);
    return found;
  }
  bool tracking() { return detail::interface_state::menu_tracking(ui()); }

  fake_input keyboard;
};

}  // namespace oxel::oglui::test
