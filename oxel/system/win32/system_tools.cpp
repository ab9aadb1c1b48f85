#include "oxel/system/win32/system_tools.h"

#include "oxel/singleton.h"

namespace oxel::win32 {

namespace {

// A counter that never moves cannot keep the caller looping.
constexpr int max_cursor_steps = 256;

platform::os::input_backend* pointer() { return platform::os::registered_input_backend(); }

}  // namespace

system_tools* system_tools::get_instance() { return singleton<system_tools>::get_instance(); }

void system_tools::destroy_instance() { singleton<system_tools>::destroy_instance(); }

bool system_tools::get_cursor_position(int& x, int& y) const {
  return pointer() && pointer()->get_pointer_position(x, y);
}

bool system_tools::set_cursor_position(int x, int y) {
  return pointer() && pointer()->set_pointer_position(x, y);
}

bool system_tools::set_cursor_position_in_window(int x, int y, platform::os::window_handle window) {
  platform::os::input_backend* input = pointer();
  int left = 0;
  int top = 0;
  if (!input || !input->get_window_origin(window, left, top)) return false;
  return input->set_pointer_position(left + x, top + y);
}

void system_tools::hide_cursor() {
  platform::os::input_backend* input = pointer();
  if (!input || !input->is_cursor_showing()) return;
  for (int step = 0; step < max_cursor_steps && input->step_cursor_counter(false) >= 0; ++step) {
  }
}

void system_tools::show_cursor() {
  platform::os::input_backend* input = pointer();
  if (!input || input->is_cursor_showing()) return;
  for (int step = 0; step < max_cursor_steps && input->step_cursor_counter(true) < 0; ++step) {
  }
}

}  // namespace oxel::win32
