/*
 * Implements a two-state item that flips when a left press is released over it. Pointer input only
 * arms or disarms `pressed_`; the release changes `value_` and then posts it, so the event carries
 * the new state. Events coming in set `value_` directly and post nothing, which keeps two linked
 * boxes from answering each other endlessly.
 */
#include "oxel/gl/ui/oglui/check_box.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/button_pointer_internal.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item_internal.h"

namespace oxel::oglui {

check_box::check_box(const std::string& label, int id, bool value) : item(label, id), value_(value) {
  style_ = 115;
}

int check_box::get_type() const { return type_check_box; }

void check_box::update_layout() {
  if (updating_) return;
  // The parent's layout may call back into this one; the flag ends that recursion.
  updating_ = true;
  if (auto_size_) {
    const int width = measure_text(label_) + size_.y() + 4;
    // The maximum is applied last, so it wins over a larger minimum.
    size_.x() = std::min(std::max(width, min_size_.x()), max_size_.x());
  }
  update_displayed_label();
  if (parent_) parent_->update_layout();
  updating_ = false;
}

void check_box::update_displayed_label() {
  const vector2i size = get_size();
  int width = 0;
  displayed_label_ = detail::elide_text(label_, size.x() - size.y() - 8, width,
                                        [this](const std::string& text) { return measure_text(text); });
  label_size_ = vector2i(width, line_height());
}

bool check_box::on_mouse(mouse_state& mouse) {
  using namespace detail;
  if (mouse.button != pointer_left_button) return false;
  switch (mouse.state) {
    case pointer_press:
    case pointer_double_click:
      pressed_ = true;
      return true;
    case pointer_release:
      if (pressed_) {
        value_ = !value_;
        post_value_changed();
      }
      pressed_ = false;
      return true;
    case pointer_drag:
      // Dragging off the box disarms it and dragging back arms it again, so a release outside
      // leaves the value alone.
      pressed_ = is_inside_bounds(mouse.pointer_local, get_size());
      return true;
    default:
      return false;
  }
}

void check_box::apply_event(const event& e) {
  if (e.id == id_ && e.event_type == event_type::value_changed) value_ = e.b_value;
}

void check_box::post_value_changed() {
  event e;
  e.type = type_check_box;
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = event_type::value_changed;
  e.b_value = value_;
  post_event(std::move(e));
}

}  // namespace oxel::oglui
