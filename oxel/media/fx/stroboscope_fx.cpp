/*
 * Draws a full white or black frame. Each render reads the parameters afresh, turns either the
 * timeline position or the system clock into a tick count, and compares the tick's place in the
 * period with the duration. Apart from a flag for the last result it keeps no state, so the flash
 * follows the time and not the number of renders.
 */
#include "oxel/media/fx/stroboscope_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>

#include "oxel/media/fx/time_fx_support.h"
#include "oxel/timing/clock.h"

namespace oxel::media::fx {

namespace {

constexpr int scope_frequency_id = 3;
constexpr int scope_duration_id = 4;
constexpr int scope_period_id = 5;
constexpr int scope_sync_id = 6;

// Fills the target with one colour.
void fill_target(float grey) {
  // The unit square then covers the whole viewport, whatever matrices the caller had set; both are
  // put back afterwards.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(grey, grey, grey, 1);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glColor4f(1, 1, 1, 1);
}

}  // namespace

stroboscope_fx::stroboscope_fx() : light_fx(get_display_name(), "stroboscope_fx", 0) {
  using T = fx_parameter;
  add_parameter(T("frequency", scope_frequency_id, fx_parameter_type::slider, 60, 0, 120, 60, ""));
  add_parameter(T("duration", scope_duration_id, fx_parameter_type::slider, 1, 0, 120, 1, ""));
  add_parameter(T("frame-period", scope_period_id, fx_parameter_type::slider, 60, 0, 120, 60, ""));
  add_parameter(T("Timeline_sync", scope_sync_id, fx_parameter_type::toggle, 1, 0, 1, 1, ""));
}

void stroboscope_fx::render(int width, int height) {
  if (width < 1 || height < 1) return;
  const bool sync = get_parameter(scope_sync_id).value > 0.5;
  const int frequency = detail::to_int(get_parameter(scope_frequency_id).value);
  const int period = detail::to_int(get_parameter(scope_period_id).value);
  const int duration = detail::to_int(get_parameter(scope_duration_id).value);
  last_white_ = false;
  // Free-running ticks need a frequency of at least 1 Hz; below that the
  // output stays black rather than dividing by a zero tick length.
  if (period > 0 && (sync || frequency >= 1)) {
    std::int64_t tick = 0;
    // At 60 Hz a free-running tick lasts 16.67 ms, so 1000 ms is tick 60.
    if (sync) tick = time.to_frames();
    else tick = static_cast<std::int64_t>(static_cast<double>(timing::get_system_time_ms_64()) / (1000.0 / frequency));
    tick %= period;
    // The remainder of a negative tick is negative: -1 with period 60 becomes 59 instead of
    // counting as white.
    if (tick < 0) tick += period;
    // Duration 0 is black throughout; a duration of at least the period is white throughout.
    last_white_ = tick < duration;
  }
  detail::depth_test_off depth;
  fill_target(last_white_ ? 1.0f : 0.0f);
}

}  // namespace oxel::media::fx
