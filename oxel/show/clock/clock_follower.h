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
// - A playing master is joined the same way: after a reset (a start, a
//   change of state, a restart of this server) or a paused report, the
//   clock seeks while the offset passes the frame tolerance, until a report
//   finds it within it (at most `join_seeks` times: a seek lands only as
//   well as the report's arrival moment was caught). Only a clock that has
//   joined trims: trimming a joining offset of up to the system-time
//   tolerance would leave it that far out of step for a second or more.
class clock_follower {
 public:
  // The trim closes the offset in about this time, within this bound.
  static constexpr double catch_up_seconds = 1.0;
  static constexpr double max_trim = 0.1;
  // Reports weighed into the running average.
  static constexpr int average_span = 8;
  // Seeks a joining clock makes at most before it trims like a joined one.
  static constexpr int join_seeks = 3;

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
  // Forgets the average and joins again (after a state change).
  void reset();
  double get_average_offset() const { return average_; }
  // Still joining: the next playing report beyond the frame tolerance seeks.
  bool is_joining() const { return joining_ && seeks_while_joining_ < join_seeks; }

 private:
  void forget_average();

  double average_ = 0.0;
  int samples_ = 0;
  bool catching_up_ = false;
  bool joining_ = true;
  int seeks_while_joining_ = 0;
};

}  // namespace oxel::show
