/*
 * Turns a position into single bits and turns a row of measured states back into a number. The two
 * directions agree on bit order, so states taken from iterations 0, 1, 2 and so on decode to the
 * original position. Bad arguments are reported at a limited rate, and a result is still returned.
 */
#include "oxel/calibration/binary_code.h"

#include <cstdint>
#include <mutex>

#include "oxel/assert.h"
#include "oxel/timing/clock.h"

namespace oxel::structured_light {

namespace {

constexpr std::int64_t report_interval_ms = 1000;

// One report throttle: the first report at once, then at most one per interval.
class throttle {
 public:
  bool allow() {
    const std::int64_t now = timing::get_system_time_ms_64();
    // Test and update share one lock, so of two threads arriving together only one may report.
    std::lock_guard lock(mutex_);
    if (reported_ && now - last_ms_ < report_interval_ms) return false;
    reported_ = true;
    last_ms_ = now;
    return true;
  }

 private:
  std::mutex mutex_;
  bool reported_ = false;
  std::int64_t last_ms_ = 0;
};

// Shared by all codes, but separate from the position throttle, so one kind of report cannot
// silence the other.
throttle& iteration_throttle() {
  static throttle t;
  return t;
}

throttle& position_throttle() {
  static throttle t;
  return t;
}

}  // namespace

int binary_code::bit(int iteration, int position) const {
  // allow() runs only after the range test fails, so valid calls don't use up the interval.
  if (iteration >= max_iteration_ && iteration_throttle().allow())
    report_assertion(false, "iteration < max_iteration_", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, nullptr);
  if (position >= resolution_ && position_throttle().allow())
    report_assertion(false, "position < resolution_", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, nullptr);
  if (iteration < 0 || iteration > 30) return 0;
  return (position >> iteration) & 1;
}

int binary_code::decode(const std::vector<int>& states) const {
  // The first call starts the clock: no report in the first second.
  static const std::int64_t first_call_ms = timing::get_system_time_ms_64();
  static std::int64_t report_ms = first_call_ms;
  const std::int64_t now = timing::get_system_time_ms_64();
  if (now - report_ms > report_interval_ms && static_cast<int>(states.size()) != max_iteration_) {
    report_assertion(false, "(int)states.size() == max_iteration_", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__,
                     nullptr);
    report_ms = now;
  }
  if (max_iteration_ <= 0) return 0;
  int value = 0;
  // The highest bit set is 1 << 30, which keeps the sign bit clear. States 1, 0, 1 give 1 + 4 = 5.
  const int bits = max_iteration_ < 31 ? max_iteration_ : 31;
  for (int i = 0; i < bits && i < static_cast<int>(states.size()); ++i)
    if (states[static_cast<std::size_t>(i)] > 0) value |= 1 << i;
  return value;
}

}  // namespace oxel::structured_light
