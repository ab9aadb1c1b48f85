/*
 * Lets the pointer move, resize and zoom a window [low, high] inside a fixed range [min, max].
 * Mouse input changes the two ends directly and then posts them as a value_changed event;
 * apply_event takes such an event back into the slider. Pixels become values through the track,
 * which is the width less one knob at each end. During a drag the cursor is hidden and put back at
 * the press point after every move, so the travel is summed in the shared drag record and used at
 * release to place the cursor.
 */
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"

#include <algorithm>
#include <cmath>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/slider_internal.h"

namespace oxel::oglui {
namespace {

// Where the marked position lands in the window when brought into view.
constexpr double view_fraction = 0.2;
constexpr double fine_drag = 0.01;
constexpr double fine_zoom = 0.1;
constexpr double zoom_out_share = 0.2;
constexpr double zoom_in_share = 0.125;

// One drag at a time for every pan-zoom slider: the press point and the sum
// of the value changes of the drag.
struct pan_zoom_drag {
  vector2i anchor;
  double total = 0.0;
};
pan_zoom_drag drag;

}  // namespace

pan_zoom_slider::pan_zoom_slider(int id, double low_value, double high_value, double min_value,
                                 double max_value)
    : item("", id),
      low_value_(low_value),
      high_value_(high_value),
      min_value_(min_value),
      max_value_(max_value) {
  wheel_enabled_ = true;
  set_size(120, 10);
}

int pan_zoom_slider::get_type() const { return type_pan_zoom_slider; }

void pan_zoom_slider::apply_event(const event& e) {
  // Only the slider's own id is accepted. A value_changed event brings both ends with it, while
  // auto_value has the window worked out again from cursor_value_ and ignores the ends it carries.
  if (e.id != id_) return;
  if (e.event_type == event_type::value_changed) set_range(e.a_data, e.b_data);
  if (e.event_type == event_type::auto_value) move_window(view_fraction);
}

void pan_zoom_slider::move_window(double fraction) {
  // The distance that puts cursor_value_ at the given fraction of the window. With window 40 to
  // 60, cursor 70 and fraction 0.2, the point 44 must reach 70, so the window becomes 66 to 86.
  // Repeating the call then finds a distance of zero.
  const double d = cursor_value_ - (low_value_ + (high_value_ - low_value_) * fraction);
  const double shift = cut_shift(d);
  low_value_ += shift;
  high_value_ += shift;
}

double pan_zoom_slider::cut_shift(double shift) const {
  // Shortens a shift so that the window stops at the range's end with its width kept: 40 to 60
  // shifted by 26 in a range ending at 80 moves by 20 only.
  if (low_value_ + shift < min_value_) return min_value_ - low_value_;
  if (high_value_ + shift > max_value_) return max_value_ - high_value_;
  return shift;
}

void pan_zoom_slider::set_range(double low, double high) {
  // Each end is cut on its own, so unlike a shift this can narrow the window. A range lying wholly
  // outside the limits fails the assertion.
  low_value_ = std::max(low, min_value_);
  high_value_ = std::min(high, max_value_);
  OXEL_ASSERT(low_value_ < high_value_);
}

void pan_zoom_slider::set_low_value(double low) {
  low_value_ = std::max(low, min_value_);
  OXEL_ASSERT(low_value_ < high_value_);
}

void pan_zoom_slider::set_high_value(double high) {
  high_value_ = std::min(high, max_value_);
  OXEL_ASSERT(low_value_ < high_value_);
}

void pan_zoom_slider::step() {
  move_window(view_fraction);
  post_move_window_event(true);
}

void pan_zoom_slider::post_range_event(bool need_remote_update) {
  event e;
  e.type = get_type();
  e.id = id_;
  e.event_type = event_type::value_changed;
  e.a_data = low_value_;
  e.b_data = high_value_;
  e.need_remote_update = need_remote_update;
  post_event(std::move(e));
}

void pan_zoom_slider::post_move_window_event(bool need_remote_update) {
  event e;
  e.type = get_type();
  e.id = id_;
  e.event_type = event_type::auto_value;
  e.a_data = low_value_;
  e.b_data = high_value_;
  e.need_remote_update = need_remote_update;
  post_event(std::move(e));
}

int pan_zoom_slider::pixel_of(double value) const {
  const int track = size_.x() - 2 * knob_size_;
  const double span = max_value_ - min_value_;
  // An empty range or a slider no wider than its two knobs would divide by zero or run backwards;
  // everything then sits at the left end of the track.
  if (span * track <= 0.0) return knob_size_;
  return knob_size_ + static_cast<int>(std::trunc((value - min_value_) / span * track));
}

int pan_zoom_slider::part_at(int x) const {
  const int low = pixel_of(low_value_);
  const int high = pixel_of(high_value_);
  // The knobs lie outside the window they bound: the low one ends at its pixel, the high one
  // starts at its own. The low knob is tested first and wins where both would match.
  if (low - knob_size_ + 1 <= x && x <= low) return 2;
  if (high <= x && x <= high + knob_size_ - 1) return 3;
  if (low < x && x < high) return 1;
  return 0;
}

void pan_zoom_slider::on_mouse_enter(const vector2i& point) {
  item::on_mouse_enter(point);
  hover_part_ = part_at(point.x());
  detail::install_cursor(hover_part_ >= 2 ? cursor_size_we : cursor_arrow);
}

void pan_zoom_slider::on_mouse_leave() {
  hovered_ = false;
  detail::install_cursor(cursor_arrow);
  hover_part_ = -1;
}

bool pan_zoom_slider::on_mouse(mouse_state& mouse) {
  const int track = size_.x() - 2 * knob_size_;
  switch (mouse.state) {
    case mouse_action::press: {
      const int part = part_at(mouse.pointer_local.x());
      grab_low_ = part == 2;
      grab_high_ = part == 3;
      // Parts 0 and 1 both grab the window, so a press on the bare track drags it too.
      grab_window_ = part < 2;
      detail::hide_slider_cursor();
      drag.anchor = mouse.pointer;
      pressed_ = true;
      drag.total = 0.0;
      return true;
    }
    case mouse_action::double_click:
      step();
      return true;
    case mouse_action::release:
      if (drag.total != 0.0 && max_value_ > min_value_) {
        const vector2i left = get_absolute_position();
        // Turns the summed value change back into pixels, so the cursor reappears where the drag
        // would have taken it: a total of 25 in a range of 100 on a 200 pixel track is 50 pixels
        // from the press point.
        int x = drag.anchor.x() + static_cast<int>(std::trunc(drag.total / (max_value_ - min_value_) * track));
        x = std::clamp(x, left.x(), left.x() + size_.x());
        detail::move_cursor_to(vector2i(x, drag.anchor.y()), zoomable_);
      }
      grab_low_ = grab_high_ = grab_window_ = false;
      detail::show_slider_cursor();
      drag.total = 0.0;
      pressed_ = false;
      // Drag steps post with need_remote_update false; the final range goes out here with it true,
      // even when nothing moved.
      post_range_event(true);
      return true;
    case mouse_action::drag: {
      if (!pressed_) return false;
      const int d = mouse.pointer.x() - mouse.press.x();
      // No travel since the press: the event is taken, but nothing is posted and the cursor is not
      // moved again.
      if (d == 0) return true;
      if (track <= 0) return true;
      double e = (max_value_ - min_value_) * d / track;
      if (mouse.shift) e *= fine_drag;
      drag_by(e);
      return true;
    }
    case mouse_action::wheel_backward:
    case mouse_action::wheel_forward: {
      if (!wheel_enabled_) return false;
      const double span = max_value_ - min_value_;
      const double fine = mouse.shift ? fine_zoom : 1.0;
      if (mouse.state == mouse_action::wheel_backward) {
        const double s = zoom_out_share * (high_value_ - low_value_) * span * fine;
        low_value_ = std::max(low_value_ - s, min_value_);
        high_value_ = std::min(high_value_ + s, max_value_);
      } else {
        double s = zoom_in_share * (high_value_ - low_value_) * span * fine;
        // Zooming in stops at a width of min_window: half the excess is taken from each end. A
        // window already narrower gets a negative step and is widened to it.
        if ((high_value_ - s) - (low_value_ + s) < min_window) s = (high_value_ - low_value_ - min_window) / 2.0;
        low_value_ += s;
        high_value_ -= s;
      }
      recentre(mouse.pointer_local.x());
      return true;
    }
    default:
      return false;
  }
}

void pan_zoom_slider::drag_by(double e) {
  if (grab_low_) {
    // The step is cut before use so that the low end stays within the range and at least
    // min_window below the high end. The high end mirrors this.
    if (low_value_ + e < min_value_)
      e = min_value_ - low_value_;
    else if (low_value_ + e >= high_value_ - min_window)
      e = high_value_ - min_window - low_value_;
    low_value_ += e;
  } else if (grab_high_) {
    if (high_value_ + e > max_value_)
      e = max_value_ - high_value_;
    else if (high_value_ + e <= low_value_ + min_window)
      e = low_value_ + min_window - high_value_;
    high_value_ += e;
  } else {
    e = cut_shift(e);
    low_value_ += e;
    high_value_ += e;
  }
  post_range_event(false);
  detail::move_cursor_to(drag.anchor, zoomable_);
  // Adds the step after cutting, so travel beyond a limit does not count towards the cursor's
  // place at release.
  drag.total += e;
}

void pan_zoom_slider::recentre(int x) {
  const int track = get_size().x() - 2 * knob_size_;
  if (track > 0) {
    const double centre = (low_value_ + high_value_) / 2.0;
    // The inverse of pixel_of: the value under the pointer, which becomes the window's centre
    // unless a range end stops the shift.
    const double p = static_cast<double>(x - knob_size_) / track * (max_value_ - min_value_) + min_value_;
    const double r = cut_shift(p - centre);
    low_value_ += r;
    high_value_ += r;
  }
  post_range_event(true);
}

}  // namespace oxel::oglui
