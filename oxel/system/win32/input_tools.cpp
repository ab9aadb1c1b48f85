#include "oxel/system/win32/input_tools.h"

#include "platform/window/virtual_keys.h"

namespace oxel::win32 {

system_cursor set_cursor(system_cursor cursor) {
  platform::os::input_backend* input = platform::os::registered_input_backend();
  return input ? input->set_cursor_shape(cursor) : system_cursor::none;
}

bool set_modifier_keys(bool control, bool shift, bool alt) {
  platform::os::input_backend* input = platform::os::registered_input_backend();
  if (!input) return false;
  platform::os::modifier_state state;
  state.control = control;
  state.shift = shift;
  state.alt = alt;
  return input->set_modifier_state(state);
}

bool send_key(int virtual_key, int action) {
  platform::os::input_backend* input = platform::os::registered_input_backend();
  return input && input->send_key(virtual_key, action != platform::window::key_phase::release);
}

}  // namespace oxel::win32
