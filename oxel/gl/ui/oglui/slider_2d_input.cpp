// How a two-dimensional slider answers the pointer and the keys.
#include <algorithm>

#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_internal.h"

namespace oxel::oglui {
namespace {

constexpr double fine_factor = 0.1;

// One drag at a time for every two-dimensional slider; the pointer always
// returns to the press position, so no anchor is kept.
detail::slider_drag drag;

// The step cut so that the value stays inside [low, high].
double cut_to_range(double step, double value, double low, double high) {
  if (value + step > high) return high - value;
  if (value + step < low) return low - value;
  return step;
}

}  // namespace

bool slider_2d::on_key(int key, int key_phase) {
  if (!item::on_key(key, key_phase) && detail::asks_for_value_editor(key, key_phase, editable_))
    open_value_editor();
  return false;
}

bool slider_2d::on_mouse(mouse_state& mouse) {
  if (mouse.button != mouse_button::left) return false;
  switch (mouse.state) {
    case mouse_action::press:
      detail::hide_slider_cursor();
      if (mouse.ctrl && mouse.alt) {
        value_ = default_value_;
        drag.moved = true;
        post_value_event(false, true);
      }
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
      detail::show_slider_cursor();
      post_finished_edit(false);
      drag.moved = false;
      pressed_ = false;
      break;
    case mouse_action::drag:
      if (!pressed_) return false;
      on_drag(mouse);
      break;
    default:
      return false;
  }
  update_value_text();
  return true;
}

void slider_2d::on_drag(const mouse_state& mouse) {
  double dx = mouse.pointer.x() - mouse.press.x();
  // Moving up increases y.
  double dy = mouse.press.y() - mouse.pointer.y();
  if (x_inverted_) dx = -dx;
  if (y_inverted_) dy = -dy;
  if (dx == 0.0 && dy == 0.0) return;
  dx = size_.x() > 0 ? dx * (max_value_.x() - min_value_.x()) / size_.x() : 0.0;
  dy = size_.y() > 0 ? dy * (max_value_.y() - min_value_.y()) / size_.y() : 0.0;
  if (mouse.shift) {
    dx *= fine_factor;
    dy *= fine_factor;
  }
  if (mouse.ctrl) {
    // Both axes move by one common step that keeps both inside their ranges.
    double d = std::max(dx, dy);
    d = cut_to_range(d, value_.x(), min_value_.x(), max_value_.x());
    d = cut_to_range(d, value_.y(), min_value_.y(), max_value_.y());
    dx = d;
    dy = d;
  }
  value_ += vector2d(dx, dy);
  value_.x() = std::clamp(value_.x(), std::min(min_value_.x(), max_value_.x()), max_value_.x());
  value_.y() = std::clamp(value_.y(), std::min(min_value_.y(), max_value_.y()), max_value_.y());
  post_value_event(false, !drag.moved);
  detail::move_cursor_to(mouse.press, zoomable_);
  drag.moved = true;
}

}  // namespace oxel::oglui
