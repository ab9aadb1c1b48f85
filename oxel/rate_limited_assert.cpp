/*
 * Decides whether a site's check is due from one time stamp, set by the first pass and by each
 * report.
 */
#include "oxel/rate_limited_assert.h"

#include <atomic>

#include "oxel/timing/clock.h"

namespace oxel {

bool rate_limited_assertion_site::is_due() {
  const std::int64_t now = timing::get_system_time_ms_64();
  std::atomic_ref<std::int64_t> time(time_ms_);
  std::int64_t since = time.load(std::memory_order_relaxed);
  // When threads race on the first pass, one stores now; the others get its time in since, so
  // unset is not subtracted below.
  if (since == unset && time.compare_exchange_strong(since, now, std::memory_order_relaxed)) return false;
  return now - since > interval_ms;
}

void rate_limited_assertion_site::mark_reported() {
  std::atomic_ref<std::int64_t>(time_ms_).store(timing::get_system_time_ms_64(), std::memory_order_relaxed);
}

}  // namespace oxel
