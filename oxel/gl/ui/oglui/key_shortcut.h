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

// Field-by-field equality.
bool operator==(const key_shortcut& a, const key_shortcut& b);

// A plain key in the context "Global", for the item that holds it, on the
// first press only (phase mask 2): the bindings that views copy into an item's
// own list. None of them is registered with the interface, so they never show
// in the list of shortcut keys.
key_shortcut make_global_shortcut(const char* name, int key);

inline const key_shortcut global_shortcut_delete = make_global_shortcut("Delete", 46);
inline const key_shortcut global_shortcut_down = make_global_shortcut("Down", 40);
inline const key_shortcut global_shortcut_left = make_global_shortcut("Left", 37);
inline const key_shortcut global_shortcut_right = make_global_shortcut("Right", 39);
inline const key_shortcut global_shortcut_up = make_global_shortcut("Up", 38);
inline const key_shortcut global_shortcut_space = make_global_shortcut("Space", 32);
inline const key_shortcut global_shortcut_f1 = make_global_shortcut("F1", 112);
inline const key_shortcut global_shortcut_f2 = make_global_shortcut("F2", 113);
inline const key_shortcut global_shortcut_f3 = make_global_shortcut("F3", 114);
inline const key_shortcut global_shortcut_f4 = make_global_shortcut("F4", 115);
inline const key_shortcut global_shortcut_f5 = make_global_shortcut("F5", 116);
inline const key_shortcut global_shortcut_f6 = make_global_shortcut("F6", 117);
inline const key_shortcut global_shortcut_f7 = make_global_shortcut("F7", 118);
inline const key_shortcut global_shortcut_f8 = make_global_shortcut("F8", 119);
inline const key_shortcut global_shortcut_f9 = make_global_shortcut("F9", 120);
inline const key_shortcut global_shortcut_f10 = make_global_shortcut("F10", 121);
inline const key_shortcut global_shortcut_f11 = make_global_shortcut("F11", 122);
inline const key_shortcut global_shortcut_f12 = make_global_shortcut("F12", 123);

}  // namespace oxel::oglui
