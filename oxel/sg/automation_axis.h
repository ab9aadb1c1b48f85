#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace oxel::sg {

// One machine axis as the stage-automation receiver keeps it: the filtered
// position, its rates and the short histories the filter works from. A plain
// copyable record: the scene extrapolates copies, never the receiver's own.
struct automation_axis {
  std::deque<double> position_history;  // smoothed inputs, newest first, at most 10
  std::deque<double> speed_samples;     // metres per millisecond, newest first, at most 10
  std::deque<double> output_history;    // positions given out, newest first, at most 5
  std::string name;                     // set by the decoder; mappings find the axis by it
  double position = 0.0;                // metres
  double speed = 0.0;                   // metres per second
  double motor_velocity = 0.0;          // reported by some controllers; update leaves it
  double acceleration = 0.0;            // metres per second squared
  double speed_minimum = 2147483647.0;
  double speed_maximum = -2147483648.0;
  std::int64_t last_update_time = 0;  // system milliseconds of the last update
  double timeout = 0.0;               // seconds; 0 or less: never stale

  // Feeds one received position x (metres). h is the expected packet
  // interval in seconds (0.1 when not positive); changes smaller than the
  // position threshold count as standing still; smoothing blends x with the
  // previous input; the adaptive flag damps slow movements (speed threshold
  // on the normalised weighted mean speed, sigma the weight base). With
  // log_filter the filter's decisions go to the INFO log.
  void update(double x, double h, double timeout_s, double position_threshold, double smoothing, bool adaptive,
              double speed_threshold, double sigma, bool log_filter);
  // The position projected to now + latency: mode 1 by the speed, 2 by the
  // speed and the acceleration, 3 by the motor velocity, any other mode the
  // position itself. Data older than the time-out first drops the rates and
  // the position history of this record.
  double get_extrapolated_position(int mode, double latency_ms);
  void set_name(const std::string& text) { name = text; }

 private:
  void reset_speed_statistics();
};

}  // namespace oxel::sg
