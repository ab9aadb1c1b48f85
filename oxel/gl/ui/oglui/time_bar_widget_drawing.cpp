// How a time bar draws its ruler, current time and reference time.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Ticks start this many pixels left of the parent's visible area.
constexpr double tick_margin = 100.0;
// The reference time fades by this much per drawn frame.
constexpr float fade_step = 0.1f;

void rectangle(float x, float y, float w, float h) {
  singleton<gl::engine>::get_instance()->draw_rectangle(x, y, w, h);
}

}  // namespace

// Painted back to front: the black bar, the ticks, the red triangle, then the reference label,
// which therefore covers whatever it overlaps. The call also moves the reference fade on by one
// step, so a bar that is not rendered does not fade.
void time_bar_widget::render(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  ui->set_shader_state(4, alpha, 1.0f, false);
  glColor4f(0.0f, 0.0f, 0.0f, alpha);
  rectangle(static_cast<float>(origin.x()), static_cast<float>(origin.y()), static_cast<float>(size_.x()),
            static_cast<float>(size_.y()));
  draw_ticks(origin, alpha);
  // The current time: a red triangle standing on its tip at the bottom edge.
  const int bottom = origin.y() + size_.y();
  // Whole-pixel divisions: a bar 40 high gives a triangle 13 high and 20 wide.
  const int third = size_.y() / 3;
  const int quarter = size_.y() / 4;
  const float fx = static_cast<float>(origin.x() + pixel_of(current_time_));
  // Set again because draw_ticks sets its own state and colour and draws text in between.
  ui->set_shader_state(4, alpha, 1.0f, false);
  glColor4f(1.0f, 0.0f, 0.0f, 0.8f * alpha);
  singleton<gl::engine>::get_instance()->draw_triangle(
      fx, static_cast<float>(bottom), fx + quarter, static_cast<float>(bottom - third), fx - quarter,
      static_cast<float>(bottom - third));
  draw_reference(origin, alpha);
}

void time_bar_widget::draw_ticks(const vector2i& origin, float alpha) {
  const tick_step step = compute_tick_step();
  // A zero step would divide by zero below, and the loop would not advance.
  if (step.frames <= 0 || step.pixels <= 0.0) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const int parent_width = parent_ ? parent_->get_size().x() : 0;
  const int bottom = origin.y() + size_.y();
  const int third = size_.y() / 3;
  const int quarter = size_.y() / 4;
  const int eighth = size_.y() / 8;
  // The first tick is found by division instead of walking from time 0. With the bar at -1000 and
  // a step of 160 pixels, (1000 - 100) / 160 gives index 5, so drawing starts at offset 800, 200
  // pixels left of the parent's edge. A bar further right gives a negative quotient, which becomes
  // 0.
  const auto index = static_cast<std::int64_t>(
      std::max(0.0, std::trunc((-position_.x() - tick_margin) / step.pixels)));
  double offset = static_cast<double>(index) * step.pixels;
  timing::time t;
  t.from_frames(index * step.frames);
  // Runs one division interval past the parent's right edge, so a label centred on a tick just
  // outside still shows its left part.
  while (position_.x() + offset - division_interval_ < parent_width) {
    ui->set_shader_state(4, alpha, 1.0f, false);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    // Just the drawn position is cut to a whole pixel; `offset` keeps its fraction, so rounding
    // does not add up along the bar.
    const auto tick_x = static_cast<float>(origin.x() + static_cast<int>(std::trunc(offset)));
    const auto px = static_cast<float>(step.pixels);
    rectangle(tick_x, static_cast<float>(bottom - third), 1.0f, static_cast<float>(third));
    rectangle(tick_x + px / 4, static_cast<float>(bottom - eighth), 1.0f, static_cast<float>(eighth));
    rectangle(tick_x + px / 2, static_cast<float>(bottom - quarter), 1.0f, static_cast<float>(quarter));
    rectangle(tick_x + 3 * px / 4, static_cast<float>(bottom - eighth), 1.0f, static_cast<float>(eighth));
    const std::string text = t.to_string();
    ui->draw_text(label_cache_, static_cast<int>(std::trunc(tick_x - measure_text(text) / 2.0)),
                  bottom - third - 4, text, alpha, font_);
    // The time and `offset` must advance together, or labels drift from their ticks.
    t.from_frames(t.to_frames() + step.frames);
    offset += step.pixels;
  }
}

void time_bar_widget::draw_reference(const vector2i& origin, float alpha) {
  // The fade moves before the early return, so a hidden time is still drawn until it reaches 0,
  // about ten frames later.
  reference_time_alpha_ = show_reference_time_ ? std::min(reference_time_alpha_ + fade_step, 1.0f)
                                               : std::max(reference_time_alpha_ - fade_step, 0.0f);
  if (reference_time_alpha_ <= 0.0f) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const float ra = alpha * reference_time_alpha_;
  const std::string text = reference_time_.to_string();
  const auto k = static_cast<float>(measure_text(text));
  const auto rx = static_cast<float>(origin.x() + pixel_of(reference_time_));
  const auto y = static_cast<float>(origin.y());
  const auto h = static_cast<float>(size_.y());
  ui->set_shader_state(4, ra, 1.0f, false);
  glColor4f(0.0f, 0.0f, 0.0f, 0.8f * ra);
  // The box is centred on the time: a label 50 pixels wide gets 80, which leaves 15 at either
  // side.
  rectangle(rx - 0.8f * k, y, 1.6f * k, 0.666f * h);
  glColor4f(1.0f, 0.0f, 0.0f, ra);
  rectangle(rx, y + h - 0.125f * h, 1.0f, 0.125f * h);
  // This is a reference into the interface's shared state, so the copy below must be put back
  // after the draw, or later text in the default colour would turn red.
  color4& text_color = detail::interface_state::default_item_color(*ui);
  const color4 saved = text_color;
  text_color = color4(1.0, 0.0, 0.0, 1.0);
  ui->draw_text(reference_cache_, static_cast<int>(std::trunc(rx - k / 2)),
                static_cast<int>(std::trunc(y + h / 2 + 3)), text, ra, font_);
  text_color = saved;
}

}  // namespace oxel::oglui
