#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "oxel/date_time.h"
#include "oxel/timing/clock.h"

namespace oxel::test {

// The wall clock under the program's dated names, creation times and local
// dates, standing still until told to move, for as long as this object
// lives; then the system's clock is back. Other threads may read it.
class fake_calendar {
 public:
  static constexpr std::int64_t nanoseconds_per_second = 1000000000;

  explicit fake_calendar(std::int64_t seconds, std::int64_t milliseconds = 0)
      : now_ns_(seconds * nanoseconds_per_second + milliseconds * 1000000) {
    timing::set_calendar_source([this] { return now(); });
  }
  ~fake_calendar() { timing::set_calendar_source(nullptr); }
  fake_calendar(const fake_calendar&) = delete;
  fake_calendar& operator=(const fake_calendar&) = delete;

  void advance_ms(std::int64_t ms) { now_ns_ += ms * 1000000; }
  timing::calendar_time now() const {
    const std::int64_t ns = now_ns_.load();
    return {ns / nanoseconds_per_second, ns % nanoseconds_per_second};
  }
  // Now as the local date and time the program takes from it.
  date_time local() const {
    const timing::calendar_time t = now();
    return date_time::from_time_point(static_cast<std::time_t>(t.seconds), static_cast<long>(t.nanoseconds));
  }

 private:
  std::atomic<std::int64_t> now_ns_;
};

}  // namespace oxel::test
