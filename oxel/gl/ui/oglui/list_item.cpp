/*
 * Turns pointer actions on one row into events and renaming, while leaving selection to the list
 * that owns the row. Each event built here carries the row index as its id and the custom id as
 * caller_id, so the list can find the row and its listeners can recognise it. A press only notes
 * whether it hit the icon; drags keep that up to date, and the release decides whether it was an
 * icon click. The list reads the same press state to leave the selection alone during an icon
 * click.
 */
#include "oxel/gl/ui/oglui/list_item.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {
namespace {

// The flat look of a list row: a separator line, drawn stretched.
constexpr int list_row_style = 125;

}  // namespace

list_item::list_item(const std::string& text, int custom_id)
    : toggle(text, invalid_id, false), custom_id_(custom_id) {
  label_alignment_ = vector2i(1, 0);
  action_on_mouse_down_ = true;
  forward_mouse_to_parent_ = true;
  set_style(list_row_style);
}

int list_item::get_type() const { return type_list_item; }

// Returning the current value unchanged keeps a click from altering what the list has set.
bool list_item::toggle_value() { return value_; }

void list_item::clear_icon() { set_icon_texture(gl::texture_rectangle(), 1.0); }

void list_item::post_value_changed() {
  event e;
  e.type = get_type();
  e.id = row_index_;
  e.string_id = str_id_;
  e.caller_string_id = str_id_;
  e.caller_id = custom_id_;
  e.event_type = event_type::value_changed;
  e.b_value = value_;
  post_event(std::move(e));
}

void list_item::post_rename() {
  event e;
  e.type = get_type();
  e.id = row_index_;
  e.string_id = str_id_;
  e.caller_string_id = str_id_;
  e.caller_id = custom_id_;
  e.event_type = event_type::rename;
  e.s_value = label_;
  e.s_data = edit_text_;
  post_event(std::move(e));
}

// Handles button 0 only. icon_press_active_ records that the press began on the icon, and
// icon_pressed_ whether the pointer is on it now. An icon click needs both at release, so sliding
// off the icon cancels it and sliding back restores it.
bool list_item::on_mouse(mouse_state& mouse) {
  if (mouse.button != 0) return false;
  const bool on_icon = is_icon_drawn() && is_in_icon_area(mouse.pointer_local);
  switch (mouse.state) {
    case mouse_action::press:
      icon_press_active_ = on_icon;
      icon_pressed_ = on_icon;
      return false;
    case mouse_action::double_click:
      icon_press_active_ = on_icon;
      icon_pressed_ = on_icon;
      // A double click on the icon counts as another icon press, so it does not open the rename
      // field.
      if (!icon_press_active_ && editable_) start_rename();
      return true;
    case mouse_action::release:
      if (icon_press_active_ && icon_pressed_) {
        event e;
        e.type = get_type();
        e.event_type = event_type::button_pressed;
        e.id = row_index_;
        e.string_id = str_id_;
        e.caller_string_id = str_id_;
        e.caller_id = custom_id_;
        post_event(std::move(e));
      }
      icon_press_active_ = false;
      icon_pressed_ = false;
      return true;
    case mouse_action::drag:
      if (icon_press_active_) icon_pressed_ = on_icon;
      return true;
    default:
      return false;
  }
}

}  // namespace oxel::oglui
