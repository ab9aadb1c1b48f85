/*
 * Builds key bindings, turns them into text and compares them in two ways: loosely, by whether
 * they would answer the same key message, and strictly, field by field.
 */
#include "oxel/gl/ui/oglui/key_shortcut.h"

#include <utility>

#include "oxel/gl/ui/oglui/key_name.h"

namespace oxel::oglui {

// `text` is no parameter and starts empty. The initialisers follow the order of the members'
// declaration, which is the order they run in.
key_shortcut::key_shortcut(std::string action_p, std::string group_p, int key_p, bool ctrl_p,
                           bool alt_p, bool shift_p, int target_id_p,
                           bit_field<std::uint32_t> flag_mask_p, bool flag_p)
    : key(key_p),
      ctrl(ctrl_p),
      alt(alt_p),
      shift(shift_p),
      target_id(target_id_p),
      flag_mask(flag_mask_p),
      action(std::move(action_p)),
      group(std::move(group_p)),
      flag(flag_p) {}

key_shortcut::key_shortcut(std::string action_p, std::string group_p, int key_p, int target_id_p,
                           bit_field<std::uint32_t> flag_mask_p, bool flag_p)
    : key_shortcut(std::move(action_p), std::move(group_p), key_p, false, false, false, target_id_p,
                   flag_mask_p, flag_p) {}

// A key without a name leaves the modifiers alone, such as "Ctrl+".
std::string key_shortcut::to_string() const {
  std::string out;
  if (ctrl) out += "Ctrl+";
  if (shift) out += "Shift+";
  if (alt) out += "Alt+";
  return out + key_name(key);
}

// Target and action do not count. Masks 2 and 6 share a bit and clash, 2 and 8 do not; a binding
// with mask 0 does not even match itself.
bool is_same_binding(const key_shortcut& a, const key_shortcut& b) {
  return a.key == b.key && a.ctrl == b.ctrl && a.alt == b.alt && a.shift == b.shift &&
         (a.flag_mask.get_bits() & b.flag_mask.get_bits()) != 0;
}

// Here the masks must be identical, so 2 and 6 differ although `is_same_binding` accepts them.
bool operator==(const key_shortcut& a, const key_shortcut& b) {
  return a.key == b.key && a.ctrl == b.ctrl && a.alt == b.alt && a.shift == b.shift &&
         a.target_id == b.target_id && a.flag_mask.get_bits() == b.flag_mask.get_bits() && a.text == b.text &&
         a.action == b.action && a.group == b.group && a.flag == b.flag;
}

key_shortcut make_global_shortcut(const char* name, int key) {
  return key_shortcut(name, "Global", key, -999999999, bit_field<std::uint32_t>(2), false);
}

}  // namespace oxel::oglui
