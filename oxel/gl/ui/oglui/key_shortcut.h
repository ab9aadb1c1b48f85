#pragma once

#include <array>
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

// The 18 built-in plain keys of the context "Global", one record each, in
// their order of definition: Delete, Space, F1 to F12, Left, Up, Right, Down.
// Built before main, never written afterwards; the names below are its records.
inline const std::array<key_shortcut, 18> global_key_shortcuts = {
    make_global_shortcut("Delete", 46), make_global_shortcut("Space", 32), make_global_shortcut("F1", 112),
    make_global_shortcut("F2", 113),    make_global_shortcut("F3", 114),   make_global_shortcut("F4", 115),
    make_global_shortcut("F5", 116),    make_global_shortcut("F6", 117),   make_global_shortcut("F7", 118),
    make_global_shortcut("F8", 119),    make_global_shortcut("F9", 120),   make_global_shortcut("F10", 121),
    make_global_shortcut("F11", 122),   make_global_shortcut("F12", 123),  make_global_shortcut("Left", 37),
    make_global_shortcut("Up", 38),     make_global_shortcut("Right", 39), make_global_shortcut("Down", 40)};

inline const key_shortcut& global_shortcut_delete = global_key_shortcuts[0];
inline const key_shortcut& global_shortcut_space = global_key_shortcuts[1];
inline const key_shortcut& global_shortcut_f1 = global_key_shortcuts[2];
inline const key_shortcut& global_shortcut_f2 = global_key_shortcuts[3];
inline const key_shortcut& global_shortcut_f3 = global_key_shortcuts[4];
inline const key_shortcut& global_shortcut_f4 = global_key_shortcuts[5];
inline const key_shortcut& global_shortcut_f5 = global_key_shortcuts[6];
inline const key_shortcut& global_shortcut_f6 = global_key_shortcuts[7];
inline const key_shortcut& global_shortcut_f7 = global_key_shortcuts[8];
inline const key_shortcut& global_shortcut_f8 = global_key_shortcuts[9];
inline const key_shortcut& global_shortcut_f9 = global_key_shortcuts[10];
inline const key_shortcut& global_shortcut_f10 = global_key_shortcuts[11];
inline const key_shortcut& global_shortcut_f11 = global_key_shortcuts[12];
inline const key_shortcut& global_shortcut_f12 = global_key_shortcuts[13];
inline const key_shortcut& global_shortcut_left = global_key_shortcuts[14];
inline const key_shortcut& global_shortcut_up = global_key_shortcuts[15];
inline const key_shortcut& global_shortcut_right = global_key_shortcuts[16];
inline const key_shortcut& global_shortcut_down = global_key_shortcuts[17];

}  // namespace oxel::oglui
