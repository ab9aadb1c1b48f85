// How a toggle follows the pointer and the keys: state changes, the icon's own click, renaming.
#include <algorithm>

#include "oxel/gl/ui/oglui/button_pointer_internal.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/system/keyboard.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;

}  // namespace

bool toggle::is_in_icon_area(const vector2i& point) const {
  const vector2i size = get_size();
  const int w = size.x();
  const int h = size.y();
  // The drawn icon is limited by w - 4, the area tested by w - 8.
  const int iw = std::min(w - 8, icon_size_.x());
  const int ih = std::min(h - 4, icon_size_.y());
  return w - iw - 4 < point.x() && point.x() < w - 4 && h / 2 - ih / 2 < point.y() &&
         point.y() < h / 2 + ih / 2;
}

bool toggle::on_mouse(mouse_state& mouse) {
  using namespace detail;
  if (mouse.button != mouse_button::left) return false;
  const bool on_icon = is_icon_drawn() && is_in_icon_area(mouse.pointer_local);
  switch (mouse.state) {
    case mouse_action::press:
      icon_pressed_ = icon_press_active_ = pressed_ = false;
      if (on_icon) {
        icon_pressed_ = icon_press_active_ = true;
        return true;
      }
      pressed_ = true;
      if (action_on_mouse_down_) {
        toggle_value();
        post_value_changed();
      }
      return true;
    case mouse_action::double_click:
      // The state does not change on a double click: its first click did that.
      icon_pressed_ = icon_press_active_ = pressed_ = false;
      if (on_icon) {
        icon_pressed_ = icon_press_active_ = true;
      } else if (editable_) {
        start_rename();
      }
      return true;
    case mouse_action::release:
      if (icon_press_active_) {
        if (icon_pressed_) {
          event e;
          e.type = get_type();
          e.id = id_;
          e.string_id = str_id_;
          e.event_type = event_type::button_pressed;
          e.b_value = value_;
          post_event(std::move(e));
        }
      } else if (!action_on_mouse_down_ && pressed_) {
        toggle_value();
        post_value_changed();
      }
      icon_pressed_ = icon_press_active_ = pressed_ = false;
      return true;
    case mouse_action::drag:
      if (icon_press_active_)
        icon_pressed_ = on_icon;
      else
        pressed_ = is_inside_bounds(mouse.pointer_local, get_size());
      return true;
    default:
      return false;
  }
}

void toggle::on_mouse_enter(const vector2i& point) {
  hovered_ = true;
  if (icon_shown_) icon_hovered_ = is_in_icon_area(point);
}

void toggle::on_mouse_leave() {
  hovered_ = false;
  icon_hovered_ = false;
}

bool toggle::on_key(int key, int key_phase) {
  if (item::on_key(key, key_phase)) return true;
  if (key == vk::f2 && key_phase == key_phases::first_press && editable_) {
    const system::modifier_keys keys = system::get_modifier_keys();
    if (!keys.control && !keys.alt && !keys.shift) start_rename();
  }
  return false;
}

}  // namespace oxel::oglui
