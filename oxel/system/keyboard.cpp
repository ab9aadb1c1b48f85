#include "oxel/system/keyboard.h"

#include "platform/os/input.h"

namespace oxel::system {

modifier_keys get_modifier_keys() {
  platform::os::input_backend* input = platform::os::registered_input_backend();
  if (!input) return {};
  const platform::os::modifier_state state = input->get_modifier_state();
  return {state.control, state.alt, state.shift};
}

}  // namespace oxel::system
