// How a button follows the pointer: pressed look, click on release or press.
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/button_pointer_internal.h"

namespace oxel::oglui {

bool button::on_mouse(mouse_state& mouse) {
  using namespace detail;
  // Stored before the button test, so it follows messages for the other mouse buttons too.
  press_position_ = mouse.pointer;
  if (mouse.button != pointer_left_button) return false;
  switch (mouse.state) {
    case pointer_press:
    case pointer_double_click:
      // A double click counts as a press, so the second of two quick clicks also acts.
      pressed_ = true;
      if (action_on_mouse_down_) on_click();
      return true;
    case pointer_release:
      pressed_ = false;
      // Letting go outside the item cancels the click.
      if (!action_on_mouse_down_ && is_inside_bounds(mouse.pointer_local, get_size())) on_click();
      return true;
    case pointer_drag:
      // Dragging out and back only changes the look; the release decides.
      pressed_ = is_inside_bounds(mouse.pointer_local, get_size());
      return true;
    default:
      return false;
  }
}

}  // namespace oxel::oglui
