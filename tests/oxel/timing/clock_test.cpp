/*
 * Checks that the clock's tick, microsecond and millisecond readings agree. On the system clock
 * exact values are unknown, so a reading is taken between two others and must lie between them.
 * The last test installs its own time source, which is global and has to be removed again before
 * the test ends.
 */
#include <gtest/gtest.h>

#include "oxel/timing/clock.h"

namespace oxel::timing {
namespace {

TEST(clock, counter_ticks_convert_to_the_microsecond_clock) {
  const double before_us = get_precise_time_us();
  const std::int64_t counter = get_precise_counter();
  const double after_us = get_precise_time_us();
  // Ticks divided by ticks per second give seconds, and 1e6 turns those into microseconds:
  // 5,000,000 ticks at 10,000,000 per second are 500,000 us. The bounds below allow 1 us for
  // rounding.
  const double counter_us = static_cast<double>(counter) / get_precise_counter_frequency() * 1e6;
  EXPECT_GE(counter_us, before_us - 1.0);
  EXPECT_LE(counter_us, after_us + 1.0);
}

TEST(clock, millisecond_readings_follow_the_microsecond_clock) {
  const double before_us = get_precise_time_us();
  const std::int64_t ms = get_precise_time_ms();
  const double ms_double = get_precise_time_ms_double();
  const double after_us = get_precise_time_us();
  // The lower bound is cut to whole milliseconds like the reading itself: if the first reading was
  // 1234.9 ms, 1234 is still correct.
  EXPECT_GE(static_cast<double>(ms), static_cast<double>(static_cast<std::int64_t>(before_us * 0.001)));
  EXPECT_LE(static_cast<double>(ms), after_us * 0.001);
  EXPECT_GE(ms_double, before_us * 0.001);
  EXPECT_LE(ms_double, after_us * 0.001);
}

}  // namespace
}  // namespace oxel::timing

namespace oxel::timing {
namespace {

TEST(clock, a_replaced_time_source_drives_every_reading_until_it_is_removed) {
  // 2^32 ms less half a second: the 32-bit counter wraps within a second.
  double now_us = (4294967296.0 - 500.0) * 1000.0;
  set_time_source([&now_us] { return now_us; });
  EXPECT_EQ(get_precise_time_ms(), 4294966796);
  EXPECT_EQ(get_system_time_ms_64(), 4294966796);
  EXPECT_EQ(get_system_time_ms(), 4294966796u);
  const std::int64_t start = get_system_time_ms_64();
  // The source reads this variable by reference, so adding to it moves the clock. One second on,
  // the time is 4294967796 ms; less 2^32 that leaves 500 in the 32-bit reading, while the 64-bit
  // one keeps counting.
  now_us += 1000.0 * 1000.0;
  EXPECT_EQ(get_system_time_ms(), 500u);  // wrapped
  EXPECT_EQ(get_system_time_ms_64() - start, 1000);
  // The source refers to a local variable and must not stay installed after this test.
  set_time_source(nullptr);
  // The system's clock again: it no longer stands still at the fake value.
  EXPECT_NE(get_precise_time_us(), now_us);
}

}  // namespace
}  // namespace oxel::timing
