/*
 * Checks that a stopwatch turns counter ticks into milliseconds, and what it reads when it cannot.
 * The tick frequency is shared by all stopwatches and can be replaced through the detail
 * functions, so the tests that do so save it first and put it back at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "oxel/timing/clock.h"
#include "oxel/timing/stopwatch.h"
#include "oxel/timing/stopwatch_internal.h"

namespace oxel::timing {
namespace {

TEST(stopwatch, unstarted_stopwatch_reads_zero) {
  const stopwatch watch;
  EXPECT_EQ(watch.get_elapsed_ms(), 0.0);
}

TEST(stopwatch, measures_at_least_the_time_slept) {
  stopwatch watch;
  stopwatch_interface& measured = watch;
  measured.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  measured.stop();
  EXPECT_GE(measured.get_elapsed_ms(), 2.0);
}

TEST(stopwatch, one_second_of_counter_ticks_is_1000_ms) {
  stopwatch watch;
  watch.start();
  const std::int64_t now = get_precise_counter();
  const auto one_second = static_cast<std::int64_t>(get_precise_counter_frequency());
  // The start tick is not known to the test, but it cancels out when one reading is subtracted
  // from the other. What remains is one second's worth of ticks.
  EXPECT_NEAR(watch.get_elapsed_ms_until(now + one_second) - watch.get_elapsed_ms_until(now), 1000.0,
              1e-6);
  EXPECT_GE(watch.get_elapsed_ms_until(now), 0.0);
}

TEST(stopwatch, unknown_frequency_reads_zero) {
  stopwatch watch;
  watch.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  watch.stop();
  const double frequency = detail::get_stopwatch_frequency();
  for (const double bad : {0.0, -1.0}) {
    SCOPED_TRACE(bad);
    // The frequency is applied when the time is read, not when it is measured: the same stopped
    // measurement reads 0 under a bad frequency and is positive again once the good one is back.
    detail::set_stopwatch_frequency(bad);
    EXPECT_EQ(watch.get_elapsed_ms(), 0.0);
    EXPECT_EQ(watch.get_elapsed_ms_until(get_precise_counter()), 0.0);
  }
  detail::set_stopwatch_frequency(frequency);
  EXPECT_GT(watch.get_elapsed_ms(), 0.0);
}

TEST(stopwatch, first_stopwatch_reads_the_missing_frequency) {
  const double frequency = detail::get_stopwatch_frequency();
  detail::set_stopwatch_frequency(0.0);
  // Constructing a stopwatch is what fills in a missing frequency, so this must come after the
  // reset to 0.
  const stopwatch watch;
  EXPECT_EQ(detail::get_stopwatch_frequency(), get_precise_counter_frequency());
  detail::set_stopwatch_frequency(frequency);
}

}  // namespace
}  // namespace oxel::timing
