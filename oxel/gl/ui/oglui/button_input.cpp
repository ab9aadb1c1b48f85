// How a button follows the pointer: pressed look, click on release or press.
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/button_pointer_internal.h"

namespace oxel::oglui {

bool button::on_mouse(mouse_state& mouse) {
  using namespace detail;
  press_position_ = mouse.pointer;
  if (mouse.button != mouse_button::left) return false;
  switch (mouse.state) {
    case mouse_action::press:
    case mouse_action::double_click:
      pressed_ = true;
      if (action_on_mouse_down_) on_click();
      return true;
    case mouse_action::release:
      pressed_ = false;
      if (!action_on_mouse_down_ && is_inside_bounds(mouse.pointer_local, get_size())) on_click();
      return true;
    case mouse_action::drag:
      pressed_ = is_inside_bounds(mouse.pointer_local, get_size());
      return true;
    default:
      return false;
  }
}

}  // namespace oxel::oglui
