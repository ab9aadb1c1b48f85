// How an item reports to the application: its events, key bindings and drops.
#include <algorithm>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"

namespace oxel::oglui {
namespace {

// Ctrl+C and Ctrl+V of items that allow copy and paste, on the first press only.
const key_shortcut& built_in_copy() {
  // The mask 2 has only bit 1 set, and matches looks up the bit numbered by the key phase, so
  // phase 1 passes while auto-repeat (2) and release (3) do not.
  static const key_shortcut copy("Copy", "Global", 'C', true, false, false, invalid_id,
                                 bit_field<std::uint32_t>(2), false);
  return copy;
}

const key_shortcut& built_in_paste() {
  static const key_shortcut paste("Paste", "Global", 'V', true, false, false, invalid_id,
                                  bit_field<std::uint32_t>(2), false);
  return paste;
}

// Modifiers are compared for equality, so an extra one defeats the match: Ctrl+Shift+C is not the
// built-in copy.
bool matches(const key_shortcut& shortcut, int key, int key_phase, const system::modifier_keys& keys) {
  return shortcut.key == key && shortcut.flag_mask.get_bit_value(key_phase) &&
         shortcut.ctrl == keys.control && shortcut.alt == keys.alt && shortcut.shift == keys.shift;
}

}  // namespace

// A name or string id set by the caller is kept; only empty ones are filled from the item. The
// modifier state is overwritten with the one read now, at queueing time. An item with a callback
// passes itself along with the event, so that the event can be tied to its own receiver.
void item::post_event(event e) {
  if (e.event_name.empty()) e.event_name = label_;
  if (e.string_id.empty()) e.string_id = str_id_;
  const system::modifier_keys keys = system::get_modifier_keys();
  e.key_modifiers_state = key_modifiers_state{keys.control, keys.alt, keys.shift};
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  if (event_callback_)
    ui->post_internal_event(e, this);
  else
    ui->post_event(e);
}

void item::post_simple_event(int type) {
  event e;
  e.type = get_type();
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = type;
  e.s_value = label_;
  e.a_data = get_width();
  e.b_data = get_height();
  post_event(std::move(e));
}

// The caller fields carry the kind of the drag, while i_value and s_value identify its source. The
// type field keeps its default here.
event item::make_drag_event(int type, const drag_data& drag, const vector2i& point) const {
  event e;
  e.event_type = type;
  e.id = id_;
  e.string_id = str_id_;
  e.caller_id = drag.kind_id;
  e.caller_string_id = drag.kind;
  e.i_value = drag.source_id;
  e.s_value = drag.source_string_id;
  e.a_data = point.x();
  e.b_data = point.y();
  return e;
}

// The item's own shortcuts are tried in list order before the built-in pair, and the first match
// ends the search. An item that binds Ctrl+C itself therefore posts shortcut_key and no copy
// event. Without a match the key is reported as unhandled.
bool item::on_key(int key, int key_phase) {
  const system::modifier_keys keys = system::get_modifier_keys();
  auto post_shortcut = [&](const key_shortcut& shortcut, int type) {
    event e;
    e.event_type = type;
    e.i_value = key;
    e.a_data = keys.control ? 1.0 : 0.0;
    e.b_data = keys.alt ? 1.0 : 0.0;
    e.c_data = keys.shift ? 1.0 : 0.0;
    e.string_id = str_id_;
    // A shortcut with a target posts under the target's id and leaves the type at its default,
    // because this item's type would not describe the target. The string id is still this item's.
    if (shortcut.target_id == invalid_id) {
      e.id = id_;
      e.type = get_type();
    } else {
      e.id = shortcut.target_id;
    }
    post_event(std::move(e));
  };
  for (const key_shortcut& shortcut : key_shortcuts_)
    if (matches(shortcut, key, key_phase, keys)) {
      post_shortcut(shortcut, event_type::shortcut_key);
      return true;
    }
  if (!copy_paste_enabled_) return false;
  if (matches(built_in_copy(), key, key_phase, keys)) {
    post_shortcut(built_in_copy(), event_type::copy);
    return true;
  }
  if (matches(built_in_paste(), key, key_phase, keys)) {
    post_shortcut(built_in_paste(), event_type::paste);
    return true;
  }
  return false;
}

void item::on_drop(const drag_data& drag, const vector2i& point) {
  // One matching list is enough, and names are searched only when the source id is not listed.
  const bool by_id = std::find(drop_ids_.begin(), drop_ids_.end(), drag.source_id) != drop_ids_.end();
  const bool by_name = !by_id && std::find(drop_strings_.begin(), drop_strings_.end(),
                                           drag.source_string_id) != drop_strings_.end();
  if (by_id || by_name) {
    drop_position_ = point;
    event e = make_drag_event(event_type::drop, drag, point);
    e.l_value = drag.values;
    e.l_value_ids = drag.value_ids;
    if (by_name) e.type = get_type();
    post_event(std::move(e));
  }
  // Cleared for refused drops too, as the drag is over either way.
  drop_highlight_ = false;
}

}  // namespace oxel::oglui
