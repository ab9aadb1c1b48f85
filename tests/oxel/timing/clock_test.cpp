#include <gtest/gtest.h>

#include "oxel/timing/clock.h"

namespace oxel::timing {
namespace {

TEST(clock, counter_ticks_convert_to_the_microsecond_clock) {
  const double before_us = get_precise_time_us();
  const std::int64_t counter = get_precise_counter();
  const double after_us = get_precise_time_us();
  const double counter_us = static_cast<double>(counter) / get_precise_counter_frequency() * 1e6;
  EXPECT_GE(counter_us, before_us - 1.0);
  EXPECT_LE(counter_us, after_us + 1.0);
}

TEST(clock, millisecond_readings_follow_the_microsecond_clock) {
  const double before_us = get_precise_time_us();
  const std::int64_t ms = get_precise_time_ms();
  const double ms_double = get_precise_time_ms_double();
  const double after_us = get_precise_time_us();
  EXPECT_GE(static_cast<double>(ms), static_cast<double>(static_cast<std::int64_t>(before_us * 0.001)));
  EXPECT_LE(static_cast<double>(ms), after_us * 0.001);
  EXPECT_GE(ms_double, before_us * 0.001);
  EXPECT_LE(ms_double, after_us * 0.001);
}

}  // namespace
}  // namespace oxel::timing
