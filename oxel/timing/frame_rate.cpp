#include "oxel/timing/frame_rate.h"

#include <atomic>

#include "oxel/assert.h"

namespace oxel::timing {

namespace {
constexpr std::int64_t default_frame_rate_milli = 29970;
constexpr std::int64_t default_rounded_frame_rate_milli = 30000;
// The slowest rate frames can be counted at: a positive rate never rounds to
// zero frames per second, which every frame conversion would divide by.
constexpr std::int64_t min_rounded_frame_rate_milli = 1000;

// Read by every frame conversion of every thread: an atomic, so a read costs
// no lock.
std::atomic<std::int64_t> frame_rate_milli{default_frame_rate_milli};
}  // namespace

std::recursive_mutex frame_rate_mutex;

void set_frame_rate_milli(std::int64_t frame_rate_p) {
  OXEL_ASSERT(frame_rate_p >= 0);
  std::lock_guard lock(frame_rate_mutex);
  frame_rate_milli.store(frame_rate_p < 0 ? 0 : frame_rate_p);
}

std::int64_t get_frame_rate_milli() {
  const std::int64_t rate = frame_rate_milli.load();
  return rate > 0 ? rate : default_frame_rate_milli;
}

std::int64_t get_frame_rate_milli_rounded() {
  const std::int64_t rate = frame_rate_milli.load();
  if (rate <= 0) return default_rounded_frame_rate_milli;
  const std::int64_t rounded = static_cast<std::int64_t>(static_cast<double>(rate) * 0.001 + 0.5) * 1000;
  return rounded < min_rounded_frame_rate_milli ? min_rounded_frame_rate_milli : rounded;
}

}  // namespace oxel::timing
