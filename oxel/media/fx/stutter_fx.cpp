/*
 * Draws red bars that share one horizontal position, which either moves on by a step per render or
 * is computed from the timeline frame. The free-running mode accumulates in bar_position_, so its
 * pace depends on how often render is called; the synced mode overwrites that position and needs
 * no history.
 */
#include "oxel/media/fx/stutter_fx.h"

#include <GL/glew.h>

#include <cstdint>

#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

enum stutter_id : int {
  stutter_frequency_id = 3, stutter_num_x_id = 4, stutter_num_y_id = 5, stutter_width_id = 6, stutter_height_id = 7,
  stutter_speed_id = 8, stutter_sync_id = 9, stutter_sub_frame_id = 10,
};

}  // namespace

stutter_fx::stutter_fx() : light_fx(get_display_name(), "stutter_fx", 0) {
  using T = fx_parameter;
  constexpr int s = fx_parameter_type::slider;
  add_parameter(T("frequency", stutter_frequency_id, s, 60, 0, 100, 60, ""));
  add_parameter(T("speed", stutter_speed_id, s, 1, 0, 4, 1, ""));
  add_parameter(T("num_x", stutter_num_x_id, s, 1, 0, 10, 1, ""));
  add_parameter(T("num_y", stutter_num_y_id, s, 1, 0, 10, 1, ""));
  add_parameter(T("quad_width", stutter_width_id, s, 0.05, 0, 1, 0.05, ""));
  add_parameter(T("quad_height", stutter_height_id, s, 1, 0, 1, 1, ""));
  add_parameter(T("Timeline_sync", stutter_sync_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("Timeline_sub_frame", stutter_sub_frame_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
}

void stutter_fx::render(int width, int height) {
  if (width < 1 || height < 1) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const int frequency = detail::to_int(get_parameter(stutter_frequency_id).value);
  const int num_y = detail::to_int(get_parameter(stutter_num_y_id).value);
  const auto quad_w = static_cast<float>(get_parameter(stutter_width_id).value);
  const auto quad_h = static_cast<float>(get_parameter(stutter_height_id).value);
  const bool sync = get_parameter(stutter_sync_id).value > 0.5;
  const bool sub_frame = get_parameter(stutter_sub_frame_id).value > 0.5;
  // Frequency 0 would divide by zero; the bars are then still drawn, at the last position.
  if (frequency > 0) {
    if (sync) {
      const std::int64_t n = time.to_frames();
      // The second remainder lifts negative frames into range: with frequency 60, frame -1 gives
      // 59 and a position of 0.983.
      double x = static_cast<double>(((n % frequency) + frequency) % frequency);
      // A subframe of 50 percent adds half a frame's step.
      if (sub_frame) x += 0.01 * static_cast<double>(time.get_subframe_percent());
      bar_position_ = static_cast<float>(x / frequency);
    } else {
      // Speed 1 at frequency 60 adds 1/60, one sweep in 60 renders.
      bar_position_ += static_cast<float>(get_parameter(stutter_speed_id).value / frequency);
    }
    // Subtracting keeps the overshoot: 1.01 goes on at 0.01.
    if (bar_position_ > 1.0f) bar_position_ -= 1.0f;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(1, 0, 0, 1);
  for (int i = 0; i < num_y; ++i) {
    // Centres divide the height evenly: 3 bars sit at 0.25, 0.5 and 0.75, a single one at 0.5,
    // where a height of 1 fills the output.
    bar_y_ = static_cast<float>(i + 1) / static_cast<float>(num_y + 1);
    const float x0 = bar_position_ - quad_w / 2, y0 = bar_y_ - quad_h / 2;
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x0 + quad_w, y0);
    glVertex2f(x0 + quad_w, y0 + quad_h);
    glVertex2f(x0, y0 + quad_h);
    glEnd();
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glColor4f(1, 1, 1, 1);
  // The earlier blend settings are not saved; later drawing finds ordinary alpha blending set but
  // switched off.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
}

}  // namespace oxel::media::fx
