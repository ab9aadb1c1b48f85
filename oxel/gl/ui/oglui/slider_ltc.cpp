/*
 * Keeps a frame position together with its range and the time code derived from it, and turns
 * changes into `value_changed` events. `value_` is the source: the setters, incoming events and
 * the input code change it and then call `update_value_text`, which rebuilds `time_` and
 * `value_text_`. Setting a value and posting it are separate steps, so the code that changes the
 * value decides whether anyone hears of it. The posting methods hand the slider's state to the
 * shared templates, which build the events.
 */
#include "oxel/gl/ui/oglui/slider_ltc.h"

#include <algorithm>
#include <cmath>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/slider_internal.h"

namespace oxel::oglui {
namespace {

constexpr int flat_style = 15;

}  // namespace

// The minimum is settled before the maximum, which is then held against the corrected minimum: -5
// and -10 give 0 and 0. This relies on `min_value_` being declared before `max_value_`.
slider_ltc::slider_ltc(const std::string& label, int id, double value, double min_value,
                       double max_value)
    : item(label, id),
      value_(value),
      min_value_(std::max(min_value, 0.0)),
      max_value_(std::max(max_value, min_value_)) {
  update_value_text();
  style_ = flat_style;
  editable_ = true;
  size_ = vector2i(120, 20);
}

// `edit_enable_` and `editing_text_` are left at their defaults along with the editor, so a copy
// taken during an edit starts out not editing.
slider_ltc::slider_ltc(const slider_ltc& other)
    : item(other),
      draw_origin_(other.draw_origin_),
      time_(other.time_),
      value_text_(other.value_text_),
      edit_start_value_(other.edit_start_value_),
      value_(other.value_),
      min_value_(other.min_value_),
      max_value_(other.max_value_),
      show_value_(other.show_value_),
      editable_(other.editable_),
      unclamped_edit_(other.unclamped_edit_),
      undo_on_release_(other.undo_on_release_),
      vertices_(other.vertices_) {}

slider_ltc::~slider_ltc() = default;

int slider_ltc::get_type() const { return type_slider_ltc; }

// Posts nothing in turn, so a slider that receives a report with its own id does not answer it
// with another.
void slider_ltc::apply_event(const event& e) {
  if (e.id != id_ || e.event_type != event_type::value_changed) return;
  value_ = e.d_value;
  update_value_text();
}

void slider_ltc::set_value(double frames, bool no_clamp) {
  value_ = frames;
  if (!no_clamp) {
    if (value_ > max_value_)
      value_ = max_value_;
    else if (value_ < min_value_)
      value_ = min_value_;
  }
  update_value_text();
}

void slider_ltc::set_time(const timing::time& value, bool no_clamp) {
  set_value(static_cast<double>(value.to_frames()), no_clamp);
}

// The current value is not moved into the new range here; the next clamped set or drag does that.
void slider_ltc::set_min_value(double frames) { min_value_ = std::max(frames, 0.0); }

void slider_ltc::set_max_value(double frames) { max_value_ = std::max(frames, min_value_); }

void slider_ltc::update_value_text() {
  // Whole frames only: a fraction of a frame shows nowhere. Values beyond any
  // frame count (not finite) show as frame 0.
  const double whole = std::isfinite(value_) ? std::trunc(value_) : 0.0;
  // The bounds keep the cast defined, since a double outside the 64-bit range must not be
  // converted. A value of 12.9 arrives here as 12 and shows as frame 12.
  time_.from_frames(static_cast<std::int64_t>(std::clamp(whole, -9.0e15, 9.0e15)));
  value_text_ = time_.to_string();
}

void slider_ltc::post_value_event(bool need_remote_update, bool b_value) {
  detail::post_value_event(*this, value_, need_remote_update, b_value);
}

void slider_ltc::post_value_event_with_undo(bool need_remote_update, bool b_value, double old_value,
                                            double new_value) {
  detail::post_value_event(*this, value_, need_remote_update, b_value, &old_value, &new_value);
}

// The edit's start goes in by reference and comes back as the current value, so a second call
// without a change in between carries no undo.
void slider_ltc::post_finished_edit(bool b_value) {
  detail::post_finished_edit(*this, value_, edit_start_value_, undo_on_release_, b_value);
}

}  // namespace oxel::oglui
