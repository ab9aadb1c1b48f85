#pragma once

#include <cstdint>

#include "oxel/assert.h"

namespace oxel {

// One site of OXEL_ASSERT_RATE_LIMITED: the system time (ms) of its first pass
// and of its last report.
class rate_limited_assertion_site {
 public:
  static constexpr std::int64_t interval_ms = 1000;

  // Whether the condition is tested now: more than interval_ms after the
  // first pass or the last report, so never on the first pass.
  bool is_due();
  // A failure was reported now.
  void mark_reported();

 private:
  static constexpr std::int64_t unset = INT64_MIN;
  // Read and written atomically (std::atomic_ref): a site is shared by threads.
  alignas(8) std::int64_t time_ms_ = unset;
};

}  // namespace oxel

// OXEL_ASSERT_RATE_LIMITED(condition[, message]): a statement for checks on
// hot paths; the condition is tested, and a failure reported, at most once a
// second per site and not in the second after the site is first passed. The
// caller goes on either way.
#define OXEL_ASSERT_RATE_LIMITED(...)                             \
  do {                                                            \
    static ::oxel::rate_limited_assertion_site oxel_assert_site_; \
    if (oxel_assert_site_.is_due() && !OXEL_ASSERT(__VA_ARGS__))  \
      oxel_assert_site_.mark_reported();                          \
  } while (false)
