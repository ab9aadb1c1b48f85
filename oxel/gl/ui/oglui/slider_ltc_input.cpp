// How a time-code slider answers the pointer and the keys.
#include <algorithm>

#include "oxel/gl/ui/oglui/slider_internal.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"

namespace oxel::oglui {
namespace {

constexpr double fine_factor = 0.1;

// One drag at a time for every time-code slider.
detail::slider_drag drag;

}  // namespace

// The base item has first call on the key, as in the slider.
bool slider_ltc::on_key(int key, int key_phase) {
  if (!item::on_key(key, key_phase) && detail::asks_for_value_editor(key, key_phase, editable_))
    open_value_editor();
  return false;
}

bool slider_ltc::on_mouse(mouse_state& mouse) {
  if (mouse.button != mouse_button::left) return false;
  switch (mouse.state) {
    case mouse_action::press:
      detail::hide_slider_cursor();
      // The slider's left edge at the pointer's height; the release adds the filled pixels to it
      // to find where the pointer reappears.
      drag.anchor = vector2i(mouse.pointer.x() - mouse.pointer_local.x(), mouse.pointer.y());
      // Kept so that the release can tell whether the value moved and which value an undo returns
      // to.
      edit_start_value_ = value_;
      drag.moved = false;
      pressed_ = true;
      break;
    case mouse_action::double_click:
      if (!editable_) return false;
      open_value_editor();
      drag.moved = false;
      pressed_ = false;
      break;
    case mouse_action::release:
      if (drag.moved)
        detail::move_cursor_to(
            drag.anchor + vector2i(detail::filled_pixels(value_, min_value_, max_value_, size_.x()), 0),
            zoomable_);
      detail::show_slider_cursor();
      post_finished_edit(false);
      drag.moved = false;
      pressed_ = false;
      break;
    case mouse_action::drag: {
      if (!pressed_) return false;
      const int d = mouse.pointer.x() - mouse.press.x();
      // Returns before the clamp and the event, so a message without horizontal travel changes
      // nothing.
      if (d == 0) return true;
      // A slider without width has no scale, and the test avoids dividing by zero. With a range of
      // 0 to 2400 frames over 120 pixels, 3 pixels move 60 frames, or 6 with Shift.
      if (size_.x() > 0)
        value_ += (max_value_ - min_value_) * d / size_.x() * (mouse.shift ? fine_factor : 1.0);
      value_ = std::clamp(value_, min_value_, max_value_);
      post_value_event(false, !drag.moved);
      // The next message then measures its travel from the press point again; without this,
      // distance already added would count twice.
      detail::move_cursor_to(mouse.press, zoomable_);
      drag.moved = true;
      break;
    }
    default:
      return false;
  }
  // Reached by the cases that break; those that return leave the time code as it was.
  update_value_text();
  return true;
}

}  // namespace oxel::oglui
