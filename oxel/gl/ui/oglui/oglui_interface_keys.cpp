// The window's key messages: modifier tracking, key phases, the toolkit's hot
// keys and the key bindings of items, the front window and the interface.
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_input_internal.h"
#include "oxel/system/keyboard.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;

}  // namespace

// Routes a key message to the first taker. on_key updates the modifiers and the key phase, then
// tries the hot keys, the focused item and its parents, the front window and the interface's own
// bindings, in that order. A matching binding calls nothing itself: fire_binding posts an event,
// and the deliver_events call near the end of on_key follows it. During a drag on_key returns
// before any of this routing.
bool oglui_interface::run_hot_key(int key) {
  const system::modifier_keys keys = system::get_modifier_keys();
  const bool all_modifiers = keys.control && keys.alt && keys.shift;
  if (key == vk::f9 && all_modifiers) {
    load_skin(skin_.get_folder());
    return true;
  }
  if (key == vk::f3) {
    gather_containers();
    return true;
  }
  // With all three modifiers held these arrows count as handled even when there is no front
  // container to fit. Left passes -1, up 0 and right 1.
  if ((key == vk::left || key == vk::up || key == vk::right) && all_modifiers) {
    if (container* front = get_top_container()) fit_container(front, key == vk::up ? 0 : key == vk::left ? -1 : 1);
    return true;
  }
  if (key == vk::f4 && mouse_.ctrl && mouse_.alt) {
    save_snapshots(mouse_.shift);
    return true;
  }
  return false;
}

// Posts an event for the first matching binding only, so one key fires at most one entry of a
// list. With dimmed set, bindings whose flag is false are passed over. The modifiers travel as
// numbers: Ctrl and Shift held give a_data 1, b_data 0 and c_data 1.
bool oglui_interface::fire_binding(const std::vector<key_shortcut>& list, const key_shortcut& query,
                                   const std::string& string_id, bool dimmed) {
  for (const key_shortcut& binding : list) {
    if (!is_same_binding(binding, query) || (dimmed && !binding.flag)) continue;
    event e;
    e.id = binding.target_id;
    e.string_id = string_id;
    e.event_type = event_type::shortcut_key;
    e.i_value = query.key;
    e.a_data = mouse_.ctrl ? 1.0 : 0.0;
    e.b_data = mouse_.alt ? 1.0 : 0.0;
    e.c_data = mouse_.shift ? 1.0 : 0.0;
    post_event(e);
    return true;
  }
  return false;
}

bool oglui_interface::on_key(int virtual_key, int key_state) {
  detail::check_input_thread();
  // A mark left by an earlier key whose character never came must not swallow the character of
  // this one.
  drop_pressed_character_ = false;
  const item* focus_before = focus_item_;
  key_listeners_.call(virtual_key, key_state);
  if (virtual_key == vk::shift) mouse_.shift = key_state == key_phases::first_press;
  if (virtual_key == vk::alt) mouse_.alt = key_state == key_phases::first_press;
  if (virtual_key == vk::control) mouse_.ctrl = key_state == key_phases::first_press;
  if (key_state == key_phases::release)
    key_phase_ = key_phases::release;
  else if (key_state == key_phases::first_press)
    key_phase_ = virtual_key == last_key_ && (key_phase_ == key_phases::first_press || key_phase_ == key_phases::repeat)
                     ? key_phases::repeat
                     : key_phases::first_press;
  last_key_ = virtual_key;
  if (dragging_) {
    // A drop target may react to modifier keys pressed during the drag.
    if (drop_target_ && drop_target_->is_enabled())
      drop_target_->on_drag_over(drag_, mouse_.pointer - drop_target_->get_absolute_position());
    deliver_events();
    return false;
  }
  const system::modifier_keys keys = system::get_modifier_keys();
  // The phase goes into the query as a mask with the single bit key_phase_ set.
  const key_shortcut query("", "", virtual_key, keys.control, keys.alt, keys.shift, invalid_id,
                           bit_field<std::uint32_t>(1u << key_phase_), false);
  // Hot keys act on the first press only: the repeats of a held key go on
  // to the bindings.
  bool handled = key_phase_ == key_phases::first_press && run_hot_key(virtual_key);
  auto listed_for = [this](int id) -> const std::vector<key_shortcut>* {
    const auto found = item_shortcuts_.find(id);
    return found == item_shortcuts_.end() ? nullptr : &found->second;
  };
  for (item* it = focus_item_; it && !handled; it = it->get_parent()) {
    // An item's own on_key comes before the bindings listed for its id, and both come before its
    // parent's turn.
    if (it->on_key(virtual_key, key_phase_)) handled = true;
    else if (const auto* list = listed_for(it->get_id()))
      handled = fire_binding(*list, query, it->get_string_id(), false);
  }
  container* front = get_top_container();
  if (!handled && front && front->is_visible() && front->is_enabled()) {
    if (front->on_key(virtual_key, key_phase_)) handled = true;
    else if (const auto* list = listed_for(front->get_id()))
      handled = fire_binding(*list, query, front->get_string_id(), dimming_);
  }
  if (!handled) handled = fire_binding(global_shortcuts_, query, std::string(), dimming_);
  // Escape closes the pop-up only when nothing above took the key, and handled stays false, so the
  // caller still sees the key as not taken.
  if (!handled && virtual_key == vk::escape && key_state == key_phases::first_press && popup_) {
    set_popup(nullptr);
    reset_menu_tracking();
  }
  deliver_events();
  // Compared after deliver_events, so a focus change made while the events are delivered counts
  // too.
  drop_pressed_character_ = handled && key_state == key_phases::first_press && focus_item_ != focus_before;
  return handled;
}

}  // namespace oxel::oglui
