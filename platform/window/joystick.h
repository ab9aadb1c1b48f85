#pragma once

#include <vector>

namespace platform::window {

// The raw state of the first joystick: axes -32768..32767, buttons pressed.
struct joystick_state {
  bool connected = false;
  std::vector<int> axes;
  std::vector<bool> buttons;
  // Point-of-view hats in hundredths of a degree clockwise from up; -1 centred.
  std::vector<int> hats;
};

// Reads the first joystick the system knows, opening it the first time (and
// again after it was unplugged). Not connected when there is none.
joystick_state read_joystick();
// Closes the open joystick, if any.
void close_joystick();

}  // namespace platform::window
