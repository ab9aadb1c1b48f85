#pragma once

#include <vector>

#include "input_test_support.h"
#include "pointer_test_support.h"
#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui::test {

// The fake keyboard and pointer, also recording where the cursor is put
// (window origin at the screen's origin).
class pointer_recorder : public fake_input {
 public:
  bool get_window_origin(platform::os::window_handle, int& x, int& y) override {
    x = 0;
    y = 0;
    return true;
  }
  bool set_pointer_position(int x, int y) override {
    moves.emplace_back(x, y);
    return true;
  }
  std::vector<vector2i> moves;
};

// An 800 x 600 surface whose application callback records the events that
// reach it, and a window at the origin to hold the item under test.
class slider_fixture : public event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    panel = window_at(1, {0, 0}, {600, 400});
  }
  // Places the item (owned by the window) at the point with the size.
  template <typename T>
  T* place(T* it, vector2i position, vector2i size) {
    panel->add_item(it);
    it->set_position(position.x(), position.y());
    it->set_size(size.x(), size.y());
    return it;
  }
  void press(int x, int y) { ui().on_mouse_button(x, y, 0, test::press); }
  void drag_to(int x, int y) { ui().on_mouse_button(x, y, -1, test::drag); }
  void release(int x, int y) { ui().on_mouse_button(x, y, 0, test::release); }
  // The window layer sends the first click before the double click; only
  // what the double click does is kept.
  void double_click(int x, int y) {
    press(x, y);
    release(x, y);
    events.clear();
    ui().on_mouse_button(x, y, 0, test::double_click);
  }

  pointer_recorder input;
  input_panel* panel = nullptr;
};

// A rename event as an editor's label reports a typed text.
inline event typed(const std::string& text) {
  event e;
  e.event_type = event_type::rename;
  e.s_value = text;
  return e;
}

}  // namespace oxel::oglui::test
