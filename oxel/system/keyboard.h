#pragma once

namespace oxel::system {

struct modifier_keys {
  bool control = false;
  bool alt = false;
  bool shift = false;
};

// Which modifier keys are down; none while no window layer provides a keyboard.
modifier_keys get_modifier_keys();

}  // namespace oxel::system
