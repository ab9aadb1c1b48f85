#pragma once

#include <cstdint>

#include "oxel/show/clock/time_engine.h"

namespace oxel::show {

// How a station keeps its show clock on the master's. The offset is the
// master's time minus this clock's, in frames, both taken at the same
// moment (the master's extrapolated from the moment its report arrived).
// - Beyond the system-time tolerance (`network_sync_max_system_time_frame_offset`)
//   the clock seeks to the master's time.
// - Beyond the frame tolerance (`network_sync_max_frame_offset`), or when
//   the running average of the offset is beyond the average tolerance
//   (`network_sync_max_avg_frame_offset`), the clock runs a little faster or
//   slower (its sync trim) until the offset is back under the average
//   tolerance: no frame is skipped or shown twice.
// - A paused master is joined by a seek once the offset passes the frame
//   tolerance.
class clock_follower {
 public:
  // The trim closes the offset in about this time, within this bound.
  static constexpr double catch_up_seconds = 1.0;
  static constexpr double max_trim = 0.1;
  // Reports weighed into the running average.
  static constexpr int average_span = 8;

  struct step {
    double offset_frames = 0.0;
    bool seek = false;
    timing::time seek_to;
    double trim = 0.0;
  };

  // The master's show time (microseconds) at `now_us` from its report.
  static double master_time_at(const time_engine::master_report& report, double now_us);
  // What to do with `clock` (read at `now_us`) given the master's report.
  // Changes nothing itself.
  step decide(const time_engine& clock, const time_engine::master_report& report, double now_us);
  // The step on the clock: a seek sets its time at `now_us`, the trim is set.
  static void apply(time_engine& clock, const step& s, double now_us);
  // Forgets the average (after a seek or a state change).
  void reset();
  double get_average_offset() const { return average_; }

 private:
  double average_ = 0.0;
  int samples_ = 0;
  bool catching_up_ = false;
};

}  // namespace oxel::show
