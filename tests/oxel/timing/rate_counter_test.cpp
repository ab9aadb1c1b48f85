/*
 * Tests the rate counter on a fake clock that moves only when told to. Amounts passed to add()
 * pile up until get_rate() is called with at least one period elapsed; it then divides the sum by
 * the time really elapsed and starts a new period. Calls in between return the previous rate,
 * which is 0 at first.
 */
#include <gtest/gtest.h>

#include "oxel/timing/rate_counter.h"
#include "tests/support/cout_capture.h"
#include "tests/support/fake_clock.h"

namespace oxel::timing {
namespace {

TEST(rate_counter, rate_waits_for_a_full_period) {
  test::fake_clock clock;
  rate_counter counter("GL copy:", 1.0, false, clock.function());
  clock.advance_ms(500);
  counter.add(500.0);
  EXPECT_EQ(counter.get_rate(), 0.0);
  // 500 ms and 499,999 us make 999,999 us, one microsecond short of the period.
  clock.advance_us(499999);
  EXPECT_EQ(counter.get_rate(), 0.0);
  clock.advance_ms(250.001);
  EXPECT_DOUBLE_EQ(counter.get_rate(), 400.0);  // 500 over 1.25 s
}

TEST(rate_counter, each_period_starts_from_nothing) {
  test::fake_clock clock;
  rate_counter counter("GL Read:", 1.0, false, clock.function());
  counter.add(300.0);
  clock.advance_ms(1000);
  EXPECT_DOUBLE_EQ(counter.get_rate(), 300.0);

  counter.add(100.0);
  clock.advance_ms(500);
  EXPECT_DOUBLE_EQ(counter.get_rate(), 300.0);  // last rate until the next period ends
  counter.add(100.0);
  clock.advance_ms(1500);
  EXPECT_DOUBLE_EQ(counter.get_rate(), 100.0);  // 200 over 2 s

  // A full period without any add() gives 0 rather than repeating the last rate.
  clock.advance_ms(1000);
  EXPECT_EQ(counter.get_rate(), 0.0);
}

TEST(rate_counter, elapsed_time_counts_from_construction_in_whole_microseconds) {
  // A large, fractional starting time shows that elapsed time is the difference from construction,
  // cut to whole microseconds: 1234.7 reads as 1234.
  test::fake_clock clock(1e9 + 0.25);
  rate_counter counter("frames", 1.0, false, clock.function());
  EXPECT_EQ(counter.get_elapsed_us(), 0);
  clock.advance_us(1234.7);
  EXPECT_EQ(counter.get_elapsed_us(), 1234);
}

TEST(rate_counter, printing_writes_name_and_rate_per_sample) {
  struct case_t {
    bool print;
    const char* expected;
  };
  for (const auto& c : {case_t{true, "GL Write:400\n"}, case_t{false, ""}}) {
    SCOPED_TRACE(c.print);
    test::fake_clock clock;
    rate_counter counter("GL Write:", 0.5, c.print, clock.function());
    test::cout_capture out;
    counter.add(200.0);
    clock.advance_ms(100);
    counter.get_rate();  // period not over: no line
    // 100 ms and 400 ms complete the 0.5 s period, so the next call computes 200 / 0.5 = 400 and,
    // if printing is on, writes one line.
    clock.advance_ms(400);
    counter.get_rate();
    EXPECT_EQ(out.text(), c.expected);
  }
}

}  // namespace
}  // namespace oxel::timing
