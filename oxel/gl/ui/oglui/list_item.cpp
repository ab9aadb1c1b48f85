#include "oxel/gl/ui/oglui/list_item.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {
namespace {

constexpr int state_press = 0;
constexpr int state_release = 1;
constexpr int state_drag = 3;
constexpr int state_double_click = 4;
// The flat look of a list row: a separator line, drawn stretched.
constexpr int list_row_style = 125;

}  // namespace

list_item::list_item(const std::string& text, int custom_id)
    : toggle(text, invalid_id, false), custom_id_(custom_id) {
  forward_mouse_to_parent_ = true;
  style_ = list_row_style;
  stretchable_ = true;
}

int list_item::get_type() const { return type_list_item; }

bool list_item::toggle_value() { return value_; }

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

bool list_item::on_mouse(mouse_state& mouse) {
  if (mouse.button != 0) return false;
  switch (mouse.state) {
    case state_press:
      icon_press_active_ = false;
      return false;
    case state_double_click:
      icon_press_active_ = false;
      return true;
    case state_release:
      icon_press_active_ = false;
      return true;
    case state_drag:
      return true;
    default:
      return false;
  }
}

}  // namespace oxel::oglui
