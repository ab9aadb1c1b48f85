// How a slider answers the pointer and the keys.
#include <algorithm>

#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_internal.h"

namespace oxel::oglui {
namespace {

// Fine and finer drag steps, and the wheel's steps as shares of the range.
constexpr double fine_factor = 0.1;
// Counts only with Shift and Ctrl held together; Ctrl without Shift leaves the drag at full speed.
constexpr double finer_factor = 0.001;
constexpr double wheel_step = 0.05;
constexpr double fine_wheel_step = 0.01;

// One drag at a time for every slider.
detail::slider_drag drag;

}  // namespace

bool slider::on_key(int key, int key_phase) {
  // The base item sees the key first, and only a key it leaves alone can open the editor. The
  // result stays false even when the editor opens.
  if (!item::on_key(key, key_phase) && detail::asks_for_value_editor(key, key_phase, editable_))
    open_value_editor();
  return false;
}

bool slider::on_mouse(mouse_state& mouse) {
  // Tested before the button, so the wheel works whatever button the message names.
  if (mouse.state == mouse_action::wheel_forward || mouse.state == mouse_action::wheel_backward) return on_wheel(mouse);
  if (mouse.button != mouse_button::left) return false;
  bool handled = true;
  switch (mouse.state) {
    case mouse_action::press:
      on_press(mouse);
      break;
    case mouse_action::double_click:
      if (!editable_) {
        handled = false;
        break;
      }
      open_value_editor();
      // With both flags down, further drag messages are refused until the next press, and the
      // release that follows leaves the pointer where it is.
      drag.moved = false;
      pressed_ = false;
      break;
    case mouse_action::release:
      on_release();
      break;
    case mouse_action::drag:
      if (!pressed_) {
        handled = false;
        break;
      }
      // No travel along the slider's axis: the message counts as handled, but it posts nothing and
      // does not mark the drag as moved.
      if ((vertical_ ? mouse.pointer.y() - mouse.press.y() : mouse.pointer.x() - mouse.press.x()) == 0)
        return true;
      on_drag(mouse);
      break;
    default:
      handled = false;
      break;
  }
  update_value_text();
  return handled;
}

void slider::on_press(const mouse_state& mouse) {
  detail::hide_slider_cursor();
  if (mouse.ctrl && mouse.alt) {
    value_ = default_value_;
    update_value_text();
    drag.moved = true;
    post_value_event(false, true);
  }
  // Along the slider's axis the anchor is the slider's own start, across it the pointer's
  // position. With the pointer at x 150 and 30 inside a horizontal slider, the anchor's x is 120,
  // to which the release adds the filled pixels.
  drag.anchor = vertical_ ? vector2i(mouse.pointer.x(), mouse.pointer.y() - mouse.pointer_local.y())
                          : vector2i(mouse.pointer.x() - mouse.pointer_local.x(), mouse.pointer.y());
  edit_start_value_ = value_;
  drag.moved = false;
  pressed_ = true;
}

void slider::on_release() {
  if (drag.moved) {
    // The pointer reappears over the end of the fill.
    const int along = detail::filled_pixels(value_, min_value_, max_value_, size_.x());
    vector2i target = drag.anchor;
    if (vertical_)
      target.y() += along;
    else
      target.x() += along;
    detail::move_cursor_to(target, zoomable_);
  }
  detail::show_slider_cursor();
  post_finished_edit(false);
  drag.moved = false;
  pressed_ = false;
}

void slider::on_drag(const mouse_state& mouse) {
  const int d = vertical_ ? mouse.pointer.y() - mouse.press.y() : mouse.pointer.x() - mouse.press.x();
  double factor = 1.0;
  if (mouse.shift) factor = mouse.ctrl ? finer_factor : fine_factor;
  // The travel is added to the current value, not to the value at the press, because each step
  // ends by putting the pointer back at the press point. Over a range of 0 to 100 and a size of
  // 200, 10 pixels add 5, with Shift 0.5, with Shift and Ctrl 0.005.
  if (size_.x() > 0) value_ += (max_value_ - min_value_) * d * factor / size_.x();
  // Ctrl alone moves at full speed past the range's ends.
  if (!mouse.ctrl) value_ = std::clamp(value_, std::min(min_value_, max_value_), max_value_);
  // The second flag is true only for the first step of a drag, so this must come before `moved` is
  // set.
  post_value_event(false, !drag.moved);
  detail::move_cursor_to(mouse.press, zoomable_);
  drag.moved = true;
}

bool slider::on_wheel(const mouse_state& mouse) {
  if (!wheel_enabled_) return false;
  // A range of 0 to 200 gives steps of 10, or 2 with Shift.
  double step = (max_value_ - min_value_) * (mouse.shift ? fine_wheel_step : wheel_step);
  // A vertical slider grows downwards, so the wheel turning up lowers it.
  if (vertical_) step = -step;
  value_ += mouse.state == mouse_action::wheel_forward ? step : -step;
  // `std::clamp` needs its lower bound not above its upper one. With a minimum of 10 and a maximum
  // of 5 both bounds become 5.
  value_ = std::clamp(value_, std::min(min_value_, max_value_), max_value_);
  post_value_event(false, false);
  update_value_text();
  return true;
}

}  // namespace oxel::oglui
