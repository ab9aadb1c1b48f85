#pragma once

#include <cstdint>
#include <string>

#include "oxel/bit_field.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {

// The phases of a key message that items receive in `on_key`.
namespace key_phases = platform::window::key_phase;

// One key binding: a Windows virtual key with its modifiers, the item whose
// event it produces and the key phases it fires in (bit 1 first press, bit 2
// auto-repeat, bit 3 release).
struct key_shortcut {
  key_shortcut(std::string action, std::string group, int key, bool ctrl, bool alt, bool shift,
               int target_id, bit_field<std::uint32_t> flag_mask, bool flag);
  // A binding without modifier keys.
  key_shortcut(std::string action, std::string group, int key, int target_id,
               bit_field<std::uint32_t> flag_mask, bool flag);

  // The binding as the user reads it: "Ctrl+", "Shift+", "Alt+" (in this
  // order, each when held), then the key's name.
  std::string to_string() const;

  int key = 0;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  // The item named in the event; -999999999 (`invalid_id`): the item that holds the binding.
  int target_id = -999999999;
  bit_field<std::uint32_t> flag_mask;
  std::string text;
  std::string action;
  std::string group;
  // The binding also fires while a darkening modal container is open.
  bool flag = false;
};

// The registries' equality: same key and modifiers, and phases that share a bit.
bool is_same_binding(const key_shortcut& a, const key_shortcut& b);

}  // namespace oxel::oglui
