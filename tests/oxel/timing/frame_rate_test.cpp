/*
 * Checks the global frame rate, held in thousandths of a frame per second, and how time values use
 * it. One reader gives the rate as stored, the other rounds it to whole frames per second, and
 * frame arithmetic follows the rounded one. The fixture saves the rate before each test and
 * restores it afterwards, so tests may change it freely.
 */
#include <gtest/gtest.h>

#include "oxel/log_level.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/timing/time.h"
#include "tests/oxel/timing/frame_rate_guard.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::timing {
namespace {

using frame_rate = test::frame_rate_guard;

TEST_F(frame_rate, starts_at_29_97_counted_as_30_whole_frames) {
  EXPECT_EQ(get_frame_rate_milli(), 29970);
  EXPECT_EQ(get_frame_rate_milli_rounded(), 30000);
  EXPECT_EQ(time(1000000.0).to_frames(), 30);
}

TEST_F(frame_rate, readers_give_stored_and_whole_frame_rates) {
  struct case_t {
    std::int64_t stored;
    std::int64_t milli;
    std::int64_t rounded;
  };
  // Rounding goes to the nearest thousand with halves going up: 24500 becomes 25000, 24499 becomes
  // 24000.
  const case_t cases[] = {
      {25000, 25000, 25000}, {29970, 29970, 30000}, {23976, 23976, 24000},
      {59940, 59940, 60000}, {24500, 24500, 25000}, {24499, 24499, 24000},
      // Unset: both readers fall back to their defaults.
      {0, 29970, 30000},
      // Below half a frame per second: still at least one whole frame.
      {1, 1, 1000}, {499, 499, 1000}, {1499, 1499, 1000},
  };
  test::log_capture capture;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    set_frame_rate_milli(c.stored);
    EXPECT_EQ(get_frame_rate_milli(), c.milli);
    EXPECT_EQ(get_frame_rate_milli_rounded(), c.rounded);
  }
  // Storing 0 is a valid way to unset the rate and logs nothing, unlike a negative rate.
  EXPECT_TRUE(capture.messages().empty());
}

TEST_F(frame_rate, negative_rate_is_reported_and_falls_back_to_defaults) {
  // A rate other than the default comes first, so the checks can tell a fall back to 29970 from
  // simply keeping the old rate.
  set_frame_rate_milli(25000);
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  set_frame_rate_milli(-5);
  ASSERT_EQ(capture.count(ERROR), 1);
  EXPECT_EQ(capture.count(ERROR, "Assertion: frame_rate_p >= 0\n"), 1);
  EXPECT_EQ(get_frame_rate_milli(), 29970);
  EXPECT_EQ(get_frame_rate_milli_rounded(), 30000);
}

TEST_F(frame_rate, slow_positive_rate_keeps_frame_arithmetic_finite) {
  // 0.4 frames per second would round to 0 and make a frame infinitely long. Raised to one frame
  // per second, 3 frames last 3,000,000 us, and 3.5 s lies halfway through a frame.
  set_frame_rate_milli(400);
  time value;
  value.from_frames(3);
  EXPECT_EQ(value.get_usec(), 3000000.0);
  EXPECT_EQ(value.to_frames(), 3);
  EXPECT_EQ(time(3500000.0).get_subframe_percent(), 50);
}

TEST_F(frame_rate, time_values_read_the_rate_when_asked) {
  set_frame_rate_milli(25000);
  time value;
  value.from_frames(25);
  EXPECT_EQ(value.get_usec(), 1000000.0);
  // A time holds microseconds, not frames: the same second is 25 frames at the first rate and 50
  // at this one.
  set_frame_rate_milli(50000);
  EXPECT_EQ(value.to_frames(), 50);
  EXPECT_EQ(value.to_string(), "00:00:01:00");
}

}  // namespace
}  // namespace oxel::timing
