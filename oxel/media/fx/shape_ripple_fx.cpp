/*
 * Grows outlines out of tracked blobs and draws them as fading closed lines. A render refreshes
 * the blobs, clears to black, ages, moves and draws the living ripples, and then, once the period
 * has passed, adds new ones from the blobs. The clock record behind ripple_times is shared by all
 * effects of this class, so elapsed and spawn times count from whichever of them rendered last. A
 * ripple copies its outline when made and no longer depends on its blob.
 */
#include "oxel/media/fx/shape_ripple_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/log_stream.h"
#include "oxel/media/fx/blob_tracking_fx.h"
#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::media::fx {

namespace {

// Parameter ids.
constexpr int sr_count_id = 1;
constexpr int sr_lifetime_id = 2;
constexpr int sr_period_id = 3;
constexpr int sr_speed_id = 4;
constexpr int sr_size_id = 5;
constexpr int sr_fade_in_id = 6;
constexpr int sr_fade_out_id = 7;
constexpr int sr_fade_size_id = 8;
constexpr int sr_deceleration_id = 9;

// The last update and the last spawn of all shape ripples, in ms.
struct ripple_shared_times {
  // While false, the next render takes the current time for both stamps, so no stale gap is
  // counted as elapsed time.
  bool started = false;
  std::int64_t last_update = 0;
  std::int64_t last_spawn = 0;
};

ripple_shared_times& ripple_times() {
  static ripple_shared_times times;
  return times;
}

std::array<double, 2> ripple_direction(const std::array<double, 2>& v) {
  const double length = std::hypot(v[0], v[1]);
  // A zero vector stays zero; dividing by its length would give NaN and spoil the points it moves.
  if (length == 0.0) return {0.0, 0.0};
  return {v[0] / length, v[1] / length};
}

}  // namespace

shape_ripple_fx::ripple::ripple(const vision::blob& blob, float lifetime_ms)
    : life(lifetime_ms), lifetime(lifetime_ms) {
  points.reserve(blob.inflection_points.size());
  directions.reserve(blob.inflection_points.size());
  for (const vision::inflection_point& p : blob.inflection_points) {
    points.push_back({p.x, p.y});
    // The angle becomes a unit vector, so that neighbouring directions can later be averaged
    // without trouble where angles wrap round.
    directions.push_back({std::cos(p.angle), std::sin(p.angle)});
  }
}

void shape_ripple_fx::ripple::advance(double elapsed_ms, double speed, bool deceleration) {
  // Deceleration scales the step by the share of life left: at half its life a ripple moves at
  // half speed. This reads life before the step's time is taken off below.
  const double g = deceleration ? static_cast<double>(life) / lifetime : 1.0;
  const double step = elapsed_ms * speed * g;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::array<double, 2> d = ripple_direction(directions[i]);
    // Points move against their stored direction. With 20 ms elapsed and the starting speed of
    // 0.1, the step is 0.002 of the unit view.
    points[i][0] -= d[0] * step;
    points[i][1] -= d[1] * step;
  }
  smooth_directions();
  life = static_cast<float>(std::max(static_cast<double>(life) - elapsed_ms, 0.0));
}

void shape_ripple_fx::ripple::smooth_directions() {
  const int m = static_cast<int>(directions.size());
  const int w = m < smoothing_window ? m - 1 : smoothing_window;
  // A lone point has no neighbours: its direction stays as it is.
  if (w < 1) return;
  // Averages read this copy, so a direction already smoothed in this pass does not feed into the
  // next one.
  const std::vector<std::array<double, 2>> c = directions;
  for (int i = 0; i < m; ++i) {
    std::array<double, 2> sum{0.0, 0.0};
    // Neighbours i - w to i + w - 1 along the closed outline, weighed down by their distance.
    for (int n = i - w; n < i + w; ++n) {
      // The double remainder wraps negative indexes too: with 10 points, n = -1 gives 9.
      const std::array<double, 2>& d = c[static_cast<std::size_t>(((n % m) + m) % m)];
      // The point itself weighs 1, its direct neighbours about 0.67 and the next ones about 0.44.
      const double weight = std::pow(1.5, -std::abs(n - i));
      sum[0] += d[0] * weight;
      sum[1] += d[1] * weight;
    }
    directions[static_cast<std::size_t>(i)] = ripple_direction(sum);
  }
}

double shape_ripple_fx::ripple::brightness(bool fade_in, bool fade_out) const {
  const double t = static_cast<double>(life) / lifetime;
  if (fade_in && t > 0.9) return (1.0 - t) / 0.1;
  if (fade_out) return t;
  return 1.0;
}

int shape_ripple_fx::ripple::line_width(double size, bool fade_size) const {
  const double t = static_cast<double>(life) / lifetime;
  // The width is truncated but stays at 1 or more while fading: size 5 at half life gives 2.
  return fade_size ? static_cast<int>(std::max(t * size, 1.0)) : static_cast<int>(size);
}

void shape_ripple_fx::ripple::draw(double size, bool fade_size, bool fade_in, bool fade_out) const {
  const auto b = static_cast<float>(brightness(fade_in, fade_out));
  if (points.size() < 2) return;
  glLineWidth(static_cast<GLfloat>(line_width(size, fade_size)));
  glEnable(GL_LINE_SMOOTH);
  // Fading changes the grey level, not the alpha, so a ripple sinks into the black background.
  glColor4f(b, b, b, 1.0f);
  glBegin(GL_LINE_STRIP);
  for (const std::array<double, 2>& p : points) glVertex2d(p[0], p[1]);
  // Repeats the first point to close the strip.
  glVertex2d(points.front()[0], points.front()[1]);
  glEnd();
  glDisable(GL_LINE_SMOOTH);
}

shape_ripple_fx::shape_ripple_fx() : blob_fx(get_display_name(), "shape_ripple_fx", 0) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  const auto toggle = [&](const char* name, int id) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  };
  slider("ripple count", sr_count_id, 1, max_ripple_count, 5);
  slider("ripple lifetime", sr_lifetime_id, 1, 20, 5);
  slider("ripple period", sr_period_id, 0, 1, 0.25);
  slider("ripple speed", sr_speed_id, 0, 0.5, 0.1);
  slider("ripple size", sr_size_id, 1, 10, 2);
  toggle("fade in", sr_fade_in_id);
  toggle("fade out", sr_fade_out_id);
  toggle("fade size", sr_fade_size_id);
  toggle("deceleration", sr_deceleration_id);
}

// Clears just the flag; the next render of any shape ripple sets both times anew.
void shape_ripple_fx::restart_shared_times() { ripple_times().started = false; }

void shape_ripple_fx::update_blobs() {
  // Blobs supplied from outside are left alone. Otherwise the list is emptied first, so that a
  // vanished tracker leaves no old blobs behind.
  if (external_blobs) return;
  blobs.clear();
  if (!singleton<fx_gl_registry>::exists()) return;
  const std::vector<light_fx*> trackers = singleton<fx_gl_registry>::get_instance()->find_by_name("blob_tracking");
  if (trackers.empty()) return;
  if (const auto* tracker = dynamic_cast<const blob_tracking_fx*>(trackers.front())) blobs = tracker->get_blobs();
}

int shape_ripple_fx::ripple_count() {
  const double requested = get_parameter(sr_count_id).value;
  // A value that is not finite counts as 0, since converting it to int would be undefined.
  const double held = std::isfinite(requested) ? std::clamp(requested, 0.0, static_cast<double>(max_ripple_count)) : 0.0;
  // Remembering the refused value keeps the same out-of-range number from filling the log at each
  // frame.
  if (held != requested && logged_count_ != requested) {
    logged_count_ = requested;
    log_warning.begin_message("fx") << "shape_ripple_fx : a ripple count of " << requested << " is held to " << held
                                    << log_end;
  }
  return static_cast<int>(held);
}

void shape_ripple_fx::render(int /*width*/, int /*height*/) {
  update_blobs();
  // The background is opaque black, whatever colour the host left: the
  // ripples are drawn in white, and a fill in a host's white hid them all.
  // The target is the effect's own, so clearing it is filling the unit
  // square of the host's view.
  GLfloat kept_clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, kept_clear);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(kept_clear[0], kept_clear[1], kept_clear[2], kept_clear[3]);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, 1.0, 0.0, 1.0, -100.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  const int count = ripple_count();
  // Lifetime and period go from seconds to milliseconds, and speed from units per second to units
  // per millisecond, to match the clock.
  const double lifetime_ms = get_parameter(sr_lifetime_id).value * 1000.0;
  const double period_ms = get_parameter(sr_period_id).value * 1000.0;
  const double speed = get_parameter(sr_speed_id).value * 0.001;
  const double size = get_parameter(sr_size_id).value;
  const bool fade_in = get_parameter(sr_fade_in_id).value > 0.5;
  const bool fade_out = get_parameter(sr_fade_out_id).value > 0.5;
  const bool fade_size = get_parameter(sr_fade_size_id).value > 0.5;
  const bool deceleration = get_parameter(sr_deceleration_id).value > 0.5;
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

  ripple_shared_times& times = ripple_times();
  if (!times.started) {
    times.started = true;
    // Setting the spawn time as well makes the first ripples wait a full period.
    times.last_update = times.last_spawn = timing::get_system_time_ms_64();
  }
  const std::int64_t now = timing::get_system_time_ms_64();
  const auto elapsed = static_cast<double>(now - times.last_update);
  for (std::size_t i = 0; i < ripples_.size();) {
    ripple& r = ripples_[i];
    // A ripple whose life has just reached 0 is still drawn in that frame and removed here at the
    // next. The index stays put after an erase, because the following ripple moves into its place.
    if (!(r.life > 0.0f)) {
      ripples_.erase(ripples_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    r.advance(elapsed, speed, deceleration);
    r.draw(size, fade_size, fade_in, fade_out);
    ++i;
  }
  if (static_cast<double>(now - times.last_spawn) > period_ms) {
    for (const vision::blob& b : blobs) {
      // With a count of 5, three living ripples and four blobs, the first two blobs get one.
      // Lowering the count removes nothing; surplus ripples live out their time.
      if (static_cast<int>(ripples_.size()) >= count) continue;
      ripples_.emplace_back(b, static_cast<float>(lifetime_ms));
      // Set only when a ripple is added: while the list is full or there are no blobs, the period
      // stays expired and the next chance is taken at once.
      times.last_spawn = now;
    }
  }

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  times.last_update = now;
}

}  // namespace oxel::media::fx
