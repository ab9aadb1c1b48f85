/*
 * Turns each report of the master's clock into one step for the local clock: a seek, a trim or
 * neither. decide measures both clocks at one now_us and carries the running average and the
 * joining state from report to report; apply then carries the step out on the engine. Both need
 * the same now_us, since seek_to is the master's time at that moment.
 */
#include "oxel/show/clock/clock_follower.h"

#include <algorithm>
#include <cmath>

namespace oxel::show {

double clock_follower::master_time_at(const time_engine::master_report& report, double now_us) {
  const double elapsed = report.clock.playing() ? report.clock.play_speed * (now_us - report.arrival_us) : 0.0;
  return std::max(0.0, static_cast<double>(report.clock.time_us) + elapsed);
}

void clock_follower::forget_average() {
  average_ = 0.0;
  samples_ = 0;
  catching_up_ = false;
}

void clock_follower::reset() {
  forget_average();
  joining_ = true;
  seeks_while_joining_ = 0;
}

clock_follower::step clock_follower::decide(const time_engine& clock, const time_engine::master_report& report,
                                            double now_us) {
  step s;
  const double rate = static_cast<double>(report.clock.frame_rate) / 1000.0;
  const double master_us = master_time_at(report, now_us);
  const double local_us = clock.get_time_at_us(now_us).get_usec();
  // At a frame_rate of 25000 the rate is 25, so a master 40000 us ahead gives 40000 * 25 / 1e6 =
  // +1 frame.
  s.offset_frames = (master_us - local_us) * rate / 1e6;
  const double magnitude = std::fabs(s.offset_frames);
  const bool joining = is_joining();
  if (!report.clock.playing()) {
    // The next start is joined again.
    joining_ = true;
    seeks_while_joining_ = 0;
    s.seek = magnitude > clock.get_network_sync_max_frame_offset();
  } else if (joining) {
    s.seek = magnitude > clock.get_network_sync_max_frame_offset();
    if (s.seek) ++seeks_while_joining_;
  } else {
    s.seek = magnitude > static_cast<double>(clock.get_network_sync_max_system_time_frame_offset());
  }
  if (s.seek) {
    s.seek_to = timing::time(master_us);
    // Offsets measured before the seek no longer describe the clock after it.
    forget_average();
    return s;
  }
  if (!report.clock.playing()) return s;
  joining_ = false;
  samples_ = std::min(samples_ + 1, average_span);
  // A plain mean for the first average_span samples; after that each new offset weighs one eighth.
  average_ += (s.offset_frames - average_) / samples_;
  // An offset between the average and frame tolerances leaves catching_up_ as it was, unless the
  // average itself is out, so the trim does not switch on and off around one threshold.
  if (magnitude > clock.get_network_sync_max_frame_offset() ||
      std::fabs(average_) > clock.get_network_sync_max_avg_frame_offset())
    catching_up_ = true;
  else if (magnitude <= clock.get_network_sync_max_avg_frame_offset())
    catching_up_ = false;
  if (catching_up_) {
    const double offset_seconds = s.offset_frames / rate;
    s.trim = std::clamp(offset_seconds / catch_up_seconds, -max_trim, max_trim);
  }
  return s;
}

void clock_follower::apply(time_engine& clock, const step& s, double now_us) {
  if (s.seek) {
    // At the whole millisecond of now, with the time the master has then.
    const double now_ms = std::floor(now_us / 1000.0);
    clock.set_sync_trim(0.0);
    // The stamp holds whole milliseconds, so the remainder is taken off the time: at now_us
    // 5000700 and speed 1 the base is seek_to - 700 us, and the clock reads seek_to exactly at
    // now_us.
    clock.set_time(timing::time(s.seek_to.get_usec() - (now_us - now_ms * 1000.0) * clock.get_play_speed()),
                   static_cast<std::int64_t>(now_ms));
    return;
  }
  clock.set_sync_trim(s.trim);
}

}  // namespace oxel::show
