// Scrolling a container's content: the scroll bars' values become the
// children's display offsets; the wheel moves the vertical bar.
#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {
namespace {

// Share of the visible content one wheel step scrolls.
constexpr double wheel_step = 0.3;

}  // namespace

void container::apply_display_offsets() {
  const vector2i size = size_;
  const double x = horizontal_scroll_active_
                       ? -(content_size_.x() - size.x()) * horizontal_scroll_bar_.get_value()
                       : 0.0;
  const double y = vertical_scroll_active_
                       ? -(content_size_.y() - size.y()) * vertical_scroll_bar_.get_value()
                       : 0.0;
  const vector2i offset(static_cast<int>(x), static_cast<int>(y));
  for (item* child : items_) child->set_display_offset(offset);
}

void container::set_vertical_scroll(double value) {
  vertical_scroll_bar_.set_value(value, false);
  if (vertical_scroll_active_) apply_display_offsets();
}

void container::set_horizontal_scroll(double value) {
  horizontal_scroll_bar_.set_value(value, false);
  if (horizontal_scroll_active_) apply_display_offsets();
}

void container::on_scroll_bar_event(const event& /*e*/) { apply_display_offsets(); }

bool container::scroll_by_wheel(int action) {
  if (!vertical_scroll_active_) return false;
  const double value = vertical_scroll_bar_.get_value();
  const double content = content_size_.y();
  // The visible share of the content; a container with no content height
  // counts as showing all of it rather than dividing by zero.
  const double visible = content > 0.0 ? 1.0 - (content - size_.y()) / content : 1.0;
  const double step = visible * wheel_step;
  if (action == mouse_action::wheel_forward && value > 0.0) {
    set_vertical_scroll(value - step);
    return true;
  }
  if (action == mouse_action::wheel_backward && value < 1.0) {
    set_vertical_scroll(value + step);
    return true;
  }
  return false;
}

}  // namespace oxel::oglui
