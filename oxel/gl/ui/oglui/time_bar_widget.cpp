/*
 * Maps a span of frames onto the width of a bar and lets the pointer move the current time along
 * it. A press only stores the starting frame; a drag moves the time relative to it and posts each
 * step without a remote update, and the release posts the final time with one. Values from outside
 * arrive through `apply_event`, which stores them without posting again. Tick spacing is computed
 * separately from the length and the width.
 */
#include "oxel/gl/ui/oglui/time_bar_widget.h"

#include <algorithm>
#include <cmath>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {
namespace {

// Ticks are never closer than this many frames.
constexpr std::int64_t min_step_frames = 4;

// The frame count taken at the press, shared by every time bar.
std::int64_t drag_start_frame = 0;

timing::time time_of_frames(std::int64_t frames) {
  timing::time t;
  t.from_frames(frames);
  return t;
}

// A step count rounded down to a readable multiple.
std::int64_t rounded_step(std::int64_t v) {
  // Examples: 47 becomes 45, 17 becomes 15, 7 becomes 6, and 1 stays 1.
  const std::int64_t q = v > 29 ? 15 : v > 9 ? 5 : v > 1 ? 2 : 1;
  return v / q * q;
}

}  // namespace

time_bar_widget::time_bar_widget(int id) : item("", id) { set_size(120, 30); }

int time_bar_widget::get_type() const { return type_time_bar; }

void time_bar_widget::apply_event(const event& e) {
  if (e.id != id_ || e.event_type != event_type::value_changed) return;
  current_time_ = time_of_frames(static_cast<std::int64_t>(std::trunc(e.d_value)));
}

void time_bar_widget::post_time_event(bool need_remote_update) {
  event e;
  e.type = get_type();
  e.id = id_;
  e.event_type = event_type::value_changed;
  e.d_value = static_cast<double>(current_time_.to_frames());
  e.need_remote_update = need_remote_update;
  post_event(std::move(e));
}

double time_bar_widget::pixel_of(const timing::time& t) const {
  const std::int64_t length = max_time_frame_.to_frames();
  // An empty span has no scale; returning 0 avoids dividing by zero.
  if (length <= 0) return 0.0;
  return static_cast<double>(t.to_frames()) / static_cast<double>(length) * size_.x();
}

// With 1000 frames on 200 pixels, x = 50 gives frame 250. A pointer beyond either end is clamped
// to the span, and a bar without width keeps the current time.
timing::time time_bar_widget::time_at(int x) const {
  const int width = size_.x();
  if (width <= 0) return current_time_;
  const std::int64_t length = max_time_frame_.to_frames();
  return time_of_frames(std::clamp(static_cast<std::int64_t>(std::trunc(static_cast<double>(length) * x / width)),
                                   std::int64_t{0}, std::max(length, std::int64_t{0})));
}

bool time_bar_widget::on_mouse(mouse_state& mouse) {
  const std::int64_t length = max_time_frame_.to_frames();
  const int width = size_.x();
  switch (mouse.state) {
    case mouse_action::press:
      // Drags count from this frame and not from the pointer's place, so the time does not jump
      // when a drag begins.
      drag_start_frame = current_time_.to_frames();
      pressed_ = true;
      dragged_ = false;
      return true;
    case mouse_action::double_click:
      current_time_ = time_at(mouse.pointer_local.x());
      drag_start_frame = current_time_.to_frames();
      post_time_event(true);
      pressed_ = true;
      dragged_ = false;
      return true;
    case mouse_action::release:
      // A click puts the current time under the pointer.
      if (pressed_ && !dragged_) current_time_ = time_at(mouse.pointer_local.x());
      post_time_event(true);
      pressed_ = false;
      dragged_ = false;
      return true;
    case mouse_action::drag: {
      if (!pressed_) return false;
      dragged_ = true;
      if (width <= 0) return true;
      // Starting at frame 100 with 1000 frames on 200 pixels, a drag of 20 pixels gives frame 200.
      // Measuring from the press each time keeps rounding from adding up.
      const double moved = std::trunc(static_cast<double>(mouse.pointer.x() - mouse.press.x()) / width *
                                      static_cast<double>(length));
      const std::int64_t frame =
          std::clamp(static_cast<std::int64_t>(moved) + drag_start_frame, std::int64_t{0},
                     std::max(length, std::int64_t{0}));
      current_time_ = time_of_frames(frame);
      post_time_event(false);
      return true;
    }
    default:
      return false;
  }
}

// Takes the frames that `division_interval_` pixels cover and rounds them down within their
// largest non-zero unit, dropping the smaller ones: 17 seconds and some frames become 15 seconds.
// Hours are kept whole.
time_bar_widget::tick_step time_bar_widget::compute_tick_step() const {
  const std::int64_t length = max_time_frame_.to_frames();
  const int width = size_.x();
  if (length <= 0 || width <= 0) return {};
  const auto raw = static_cast<std::int64_t>(
      std::trunc(static_cast<double>(length) * division_interval_ / width));
  const timing::time t = time_of_frames(raw);
  timing::time step_time = t;
  if (t.get_hours() >= 1)
    step_time = timing::time(t.get_hours(), 0, 0, 0);
  else if (t.get_minutes() >= 1)
    step_time = timing::time(0, rounded_step(t.get_minutes()), 0, 0);
  else if (t.get_seconds() >= 1)
    step_time = timing::time(0, 0, rounded_step(t.get_seconds()), 0);
  else if (t.get_frames() >= 1)
    step_time = timing::time(0, 0, 0, rounded_step(t.get_frames()));
  tick_step step;
  // The lower bound also covers a raw step of 0 frames, which would otherwise give ticks without
  // any distance.
  step.frames = std::max(step_time.to_frames(), min_step_frames);
  step.pixels = static_cast<double>(width) * step.frames / length;
  // Frames and pixels are doubled together so that they still describe the same step: 4 frames on
  // 3 pixels become 8 on 6.
  if (step.pixels < min_division_interval_) {
    step.frames = std::max<std::int64_t>(2 * step.frames, 1);
    step.pixels = std::max(2 * step.pixels, 1.0);
  }
  return step;
}

}  // namespace oxel::oglui
