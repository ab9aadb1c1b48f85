#pragma once

// The joystick I/O module, reached through its singleton.
class dx_input {
 public:
  dx_input() = default;
  dx_input(const dx_input&) = delete;
  dx_input& operator=(const dx_input&) = delete;
};
