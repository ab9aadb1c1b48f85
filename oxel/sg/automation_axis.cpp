/*
 * Turns the positions received for an axis into a filtered position, a speed and an acceleration,
 * and later projects that state to the time of a query. An update blends the input with the
 * previous one, takes the rates from the three newest inputs and may then damp slow movement using
 * statistics of earlier speeds. The projection reads what the last update left, and on stale data
 * it changes the record too. Nothing here locks, so a record shared between threads needs the
 * caller's mutex.
 */
#include "oxel/sg/automation_axis.h"

#include <algorithm>
#include <cmath>

#include "oxel/log_stream.h"
#include "oxel/timing/clock.h"

namespace oxel::sg {
namespace {

constexpr std::size_t max_positions = 10;
constexpr std::size_t max_speed_samples = 10;
constexpr std::size_t max_outputs = 5;
// A longer silence between updates restarts the adaptive statistics.
constexpr std::int64_t adaptive_reset_gap_ms = 100;

// Index 0 is the newest entry, which the difference formulas and the weighting in update rely on.
void push_capped(std::deque<double>& list, double value, std::size_t cap) {
  list.push_front(value);
  while (list.size() > cap) list.pop_back();
}

}  // namespace

void automation_axis::reset_speed_statistics() {
  speed_samples.clear();
  output_history.clear();
  // The extremes start crossed, so the first mean replaces both. They are then equal, and damping
  // stays off until a different mean arrives.
  speed_minimum = 2147483647.0;
  speed_maximum = -2147483648.0;
}

void automation_axis::update(double x, double h, double timeout_s, double position_threshold, double smoothing,
                             bool adaptive, double speed_threshold, double sigma, bool log_filter) {
  // The negated test also catches a NaN; h is a divisor below.
  if (!(h > 0.0)) h = 0.1;
  const std::int64_t elapsed = timing::get_system_time_ms_64() - last_update_time;
  if (elapsed > adaptive_reset_gap_ms) {
    // Each filter text is an entry of its own: not every decoder completes a
    // line after the update, and a pending line would grow without bound.
    if (log_filter) log_info.begin_message("automation") << "Reset Adaptive filtering \n" << log_end;
    reset_speed_statistics();
  }
  last_update_time = timing::get_system_time_ms_64();
  timeout = timeout_s;

  // With smoothing 0.25, a previous input of 2.0 and a new one of 4.0 give 3.5. The blended value
  // enters the history, so older inputs fade out gradually.
  if (smoothing > 0.0 && !position_history.empty()) x = smoothing * position_history.front() + (1.0 - smoothing) * x;
  push_capped(position_history, x, max_positions);
  // An acceleration needs two speeds, hence three positions; until then the input passes straight
  // through and the rates keep their values.
  if (position_history.size() < 3) {
    position = x;
    return;
  }

  const double x0 = position_history[0];
  const double x1 = position_history[1];
  const double x2 = position_history[2];
  // With h 0.1 and positions 1.3, 1.1 and 1.0 the speeds are 2 and 1, and the acceleration is 10.
  const double s0 = (x0 - x1) / h;
  const double s1 = (x1 - x2) / h;
  const double a = (s0 - s1) / h;
  if (std::abs(x0 - x1) >= position_threshold || !(position_threshold > 0.0)) {
    position = x0;
    speed = s0;
    acceleration = a;
  } else {
    speed = 0.0;
    acceleration = 0.0;
  }

  if (!adaptive) {
    reset_speed_statistics();
    return;
  }

  if (speed_samples.size() == max_speed_samples) {
    double weighted = 0.0;
    double weights = 0.0;
    double w = 1.0;
    for (const double s : speed_samples) {
      // The newest sample gets the weight 1/sigma, the next 1/sigma squared and so on, so a sigma
      // above 1 favours recent speeds.
      w /= sigma;
      weighted += s * w;
      weights += w;
    }
    const double m = weighted / weights;
    speed_maximum = std::max(speed_maximum, m);
    speed_minimum = std::min(speed_minimum, m);
    if (speed_maximum > speed_minimum) {
      const double n = (m - speed_minimum) / (speed_maximum - speed_minimum);
      if (n < speed_threshold && speed_threshold > 0.0 && output_history.size() == max_outputs) {
        // With threshold 0.3 and n 0.1, k is one third: the result is a third of c0 and two thirds
        // of c1. Both are earlier outputs, as this update's is pushed at the end.
        const double k = 1.0 - (speed_threshold - n) / speed_threshold;
        const double c0 = output_history[0];
        const double c1 = output_history[1];
        position = k * c0 + (1.0 - k) * c1;
        if (log_filter)
          log_info.begin_message("automation") << "Adaptive filtering : " << k << " -- [ " << c0 << " , " << c1
                                               << " ] --> " << position << "\n"
                                               << log_end;
      }
    }
  }
  // An update within the same millisecond has no finite rate: it adds no
  // sample rather than poisoning the weighted mean.
  if (elapsed > 0) push_capped(speed_samples, (x0 - x1) / static_cast<double>(elapsed), max_speed_samples);
  push_capped(output_history, position, max_outputs);
}

double automation_axis::get_extrapolated_position(int mode, double latency_ms) {
  const std::int64_t now = timing::get_system_time_ms_64();
  if (timeout > 0.0 && static_cast<double>(now - last_update_time) * 0.001 > timeout) {
    // Clearing the history as well keeps the next input from being differenced against a position
    // from before the silence.
    speed = 0.0;
    acceleration = 0.0;
    position_history.clear();
  }
  const double dt = (static_cast<double>(now - last_update_time) + latency_ms) * 0.001;
  switch (mode) {
    case 1: return position + speed * dt;
    case 2: return position + (speed + acceleration * dt) * dt;
    case 3: return position + motor_velocity * dt;
    default: return position;
  }
}

}  // namespace oxel::sg
