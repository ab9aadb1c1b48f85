// How a pan-zoom slider draws its track, window, knobs and marked position.
#include <GL/glew.h>

#include <cmath>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// A filled rectangle of a grey level, drawn with that level as the intensity.
void fill(oglui_interface& ui, float grey, float alpha, float left, float top, float right, float bottom) {
  // The state is set again on each call, so a fill neither inherits state 3 from the window's body
  // nor the grey level of the fill before it.
  ui.set_shader_state(4, alpha, grey, false);
  glColor4f(grey, grey, grey, alpha);
  singleton<gl::engine>::get_instance()->draw_rectangle_corners(left, top, right, bottom);
}

}  // namespace

// Paints back to front: black background, track, window, knobs, then the red mark, which therefore
// stays visible over the others. Both sides keep a margin of one knob size, because the knobs sit
// outside the window's ends.
void pan_zoom_slider::render(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  gl::engine* engine = singleton<gl::engine>::get_instance();
  const auto x = static_cast<float>(origin.x());
  const auto y = static_cast<float>(origin.y());
  const auto w = static_cast<float>(size_.x());
  const auto h = static_cast<float>(size_.y());
  const auto k = static_cast<float>(knob_size_);
  const int track = size_.x() - 2 * knob_size_;
  ui->set_shader_state(4, alpha, 1.0f, false);
  glColor4f(0.0f, 0.0f, 0.0f, alpha);
  engine->draw_rectangle_corners(x, y, x + w, y + h);
  // Only the part under the pointer adds this brightening; a hovered and pressed track gets 0.2 +
  // 0.3 = 0.5.
  const float g = (hovered_ ? 0.2f : 0.0f) + (pressed_ ? 0.1f : 0.0f);
  fill(*ui, hover_part_ == 0 ? g + 0.2f : 0.2f, alpha, x + k, y + 1, x + w - k, y + h - 1);
  // Zero when the range is empty or the knobs fill the whole width; the division in `position` is
  // then skipped.
  const double span = (max_value_ - min_value_) * track;
  const auto position = [&](double v) {
    // With a width of 212 and knobs of 6 the track is 200 pixels, so 2.5 in a range of 0 to 10
    // lands on pixel 50.
    return static_cast<float>(std::trunc((v - min_value_) / (max_value_ - min_value_) * track));
  };
  const bool placed = span > 0.0;
  const float a = placed ? position(low_value_) : 0.0f;
  const float v = placed ? position(high_value_) : 0.0f;
  // The -1 fails the test before the red line, so nothing is marked when positions cannot be
  // computed.
  const float c = placed ? position(cursor_value_) : -1.0f;
  ui->set_shader_state(3, alpha, hover_part_ == 1 ? g + 0.3f : 0.3f, false);
  // The extra pixel at each end meets the knobs' inner edges and keeps a window of zero pixels
  // visible, two pixels wide.
  engine->draw_rectangle_corners(x + k + a - 1, y + 1, x + k + v + 1, y + h - 1);
  fill(*ui, hover_part_ == 2 ? g + 1.0f : 1.0f, alpha, x + k + a - 1, y + 1, x + a + 1, y + h - 1);
  fill(*ui, hover_part_ == 3 ? g + 1.0f : 1.0f, alpha, x + k + v + 1, y + 1, x + 2 * k + v - 1, y + h - 1);
  if (c >= 0.0f && c <= static_cast<float>(track)) {
    ui->set_shader_state(4, alpha, 1.0f, false);
    glColor4f(1.0f, 0.0f, 0.0f, alpha);
    engine->draw_rectangle_corners(x + k + c, y + 1, x + k + c + 1, y + h - 1);
  }
}

}  // namespace oxel::oglui
