/*
 * Checks time values, which hold microseconds as a double, against timecodes, frame counts and
 * clock fields. Conversions that involve frames depend on the global frame rate, so those tests
 * set it first and the fixture restores it. Tables cover the chosen edge cases, and loops sweep
 * many values for rounding errors. Comparison works on whole microseconds while arithmetic keeps
 * the fractions, so two times can be equal and still differ.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "oxel/timing/frame_rate.h"
#include "oxel/timing/time.h"
#include "tests/oxel/timing/frame_rate_guard.h"

namespace oxel::timing {
namespace {

using time_value = test::frame_rate_guard;

// One moment in each of its forms. The number holds the fields as pairs of decimal digits, so
// 01:02:03:04 is 1020304.
struct timecode_case {
  std::int64_t rate;
  std::int64_t hours, minutes, seconds, frames;
  double usec;
  const char* text;
  std::int64_t number;
};

// Frames are counted at the rounded rate: at 29970, frame 29 starts 29e9 / 30000 = 966,666.67 us
// into its second. In the first row, 3723 s plus 4 frames of 40,000 us make 3,723,160,000 us.
const timecode_case timecode_cases[] = {
    {25000, 1, 2, 3, 4, 3723160000.0, "01:02:03:04", 1020304},
    {30000, 0, 0, 0, 0, 0.0, "00:00:00:00", 0},
    {29970, 10, 0, 0, 29, 36000000000.0 + 29e9 / 30000.0, "10:00:00:29", 10000029},
    {23976, 0, 59, 59, 23, 3599000000.0 + 23e9 / 24000.0, "00:59:59:23", 595923},
    {59940, 23, 59, 59, 59, 86399000000.0 + 59e9 / 60000.0, "23:59:59:59", 23595959},
    {24000, 0, 0, 9, 1, 9000000.0 + 1e9 / 24000.0, "00:00:09:01", 901},
};

TEST_F(time_value, timecode_builds_microseconds_and_reads_back) {
  for (const auto& c : timecode_cases) {
    SCOPED_TRACE(c.text);
    set_frame_rate_milli(c.rate);
    const time value(c.hours, c.minutes, c.seconds, c.frames);
    EXPECT_NEAR(value.get_usec(), c.usec, 1e-4);
    EXPECT_EQ(value.get_hours(), c.hours);
    EXPECT_EQ(value.get_minutes(), c.minutes);
    EXPECT_EQ(value.get_seconds(), c.seconds);
    EXPECT_EQ(value.get_frames(), c.frames);
    EXPECT_EQ(value.to_string(), c.text);
    EXPECT_EQ(value.to_timecode_number(), c.number);

    // Starts from a value other than zero to show that the conversion replaces it instead of
    // adding to it.
    time from_number(123.0);
    from_number.from_timecode_number(c.number);
    EXPECT_EQ(from_number.get_usec(), value.get_usec());
  }
}

TEST_F(time_value, hours_are_not_limited_to_a_day_but_timecode_numbers_keep_two_digits) {
  set_frame_rate_milli(24000);
  const time value(123, 4, 5, 6);
  // 123 h, 4 min and 5 s are 443,045 s, and 6 of 24 frames add 0.25 s.
  EXPECT_EQ(value.get_usec(), 443045250000.0);
  EXPECT_EQ(value.get_hours(), 123);
  EXPECT_EQ(value.to_string(), "123:04:05:06");
  EXPECT_EQ(value.to_timecode_number(), 123040506);

  time from_number;
  // Reading the number back keeps only the last two digits of the hours, so 123 becomes 23.
  from_number.from_timecode_number(123040506);
  EXPECT_EQ(from_number.to_string(), "23:04:05:06");
}

TEST_F(time_value, timecodes_round_trip_at_every_common_rate_within_a_day) {
  const std::int64_t rates[] = {23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};
  const std::int64_t hours[] = {0, 1, 12, 23};
  for (const std::int64_t rate : rates) {
    set_frame_rate_milli(rate);
    // Whole frames per second, for instance 30 for a rate of 29970; valid frame numbers run from 0
    // to one below it.
    const std::int64_t fps = get_frame_rate_milli_rounded() / 1000;
    int failures = 0;
    for (const std::int64_t h : hours)
      for (std::int64_t m = 0; m < 60; ++m)
        for (std::int64_t s = 0; s < 60; s += 7)
          for (std::int64_t f = 0; f < fps; ++f) {
            const time value(h, m, s, f);
            const std::int64_t number = f + s * 100 + m * 10000 + h * 1000000;
            time back;
            back.from_timecode_number(number);
            // The microseconds are compared exactly: building from fields and building from the
            // number must give the same double.
            const bool same = value.get_hours() == h && value.get_minutes() == m &&
                              value.get_seconds() == s && value.get_frames() == f &&
                              value.to_timecode_number() == number &&
                              back.get_usec() == value.get_usec();
            // The counter goes up only on a mismatch, and at most five are reported per rate, so a
            // broken conversion does not flood the output.
            if (!same && failures++ < 5)
              ADD_FAILURE() << "rate " << rate << ": " << h << ":" << m << ":" << s << ":" << f
                            << " reads back as " << value.to_string() << " ("
                            << value.to_timecode_number() << ")";
          }
  }
}

TEST_F(time_value, frame_counts_round_trip_through_microseconds) {
  const std::int64_t rates[] = {23976, 25000, 29970, 59940};
  for (const std::int64_t rate : rates) {
    set_frame_rate_milli(rate);
    const std::int64_t fps = get_frame_rate_milli_rounded() / 1000;
    const std::int64_t frames_per_day = 24 * 3600 * fps;
    int failures = 0;
    // 997 shares no factor with 24, 25, 30 or 60, so the steps reach every frame position within a
    // second while testing only a fraction of the day's frames.
    for (std::int64_t n = 0; n < frames_per_day; n += 997) {
      time value;
      value.from_frames(n);
      if ((value.to_frames() != n || value.get_frames() != n % fps) && failures++ < 5)
        ADD_FAILURE() << "rate " << rate << ": frame " << n << " reads back as "
                      << value.to_frames() << " (frame " << value.get_frames() << " of its second)";
    }
  }
}

// Frame counts read from files are not bounded by a show's length.
TEST_F(time_value, huge_frame_counts_convert_without_overflow) {
  set_frame_rate_milli(25000);
  time value;
  // Multiplied by 1e9 in 64-bit integers, this count would be 2e19, beyond their limit of about
  // 9.2e18. At 25 frames per second each frame lasts 40,000 us.
  value.from_frames(std::int64_t{20'000'000'000});
  EXPECT_DOUBLE_EQ(value.get_usec(), 20'000'000'000.0 * 40'000.0);
}

TEST_F(time_value, frames_change_exactly_at_frame_starts) {
  struct case_t {
    std::int64_t rate;
    double usec;
    std::int64_t frame_of_second;
    std::int64_t frames;
  };
  // The rows sit just before and after frame starts. At 29970 a frame lasts 33,333.33... us, so
  // 33333.33 is still frame 0 and 33333.34 is frame 1. The third column starts again every second
  // and the last does not: 1.04 s at 25 is frame 1 of its second and frame 26 overall.
  const case_t cases[] = {
      {25000, 39999.0, 0, 0},       {25000, 40000.0, 1, 1},
      {25000, 20000.0, 0, 0},  // half a frame is still the frame it is in
      {25000, 999999.0, 24, 24},    {25000, 1000000.0, 0, 25},
      {25000, 1040000.0, 1, 26},    {29970, 33333.33, 0, 0},
      {29970, 33333.34, 1, 1},      {29970, 1033333.34, 1, 31},
      {23976, 41666.0, 0, 0},       {23976, 41667.0, 1, 1},
      {59940, 16666.0, 0, 0},       {59940, 16667.0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rate " << c.rate << " at " << c.usec << " us");
    set_frame_rate_milli(c.rate);
    const time value(c.usec);
    EXPECT_EQ(value.get_frames(), c.frame_of_second);
    EXPECT_EQ(value.to_frames(), c.frames);
  }
}

TEST_F(time_value, subframe_percent_is_the_position_inside_the_frame) {
  struct case_t {
    std::int64_t rate;
    double usec;
    std::int64_t percent;
  };
  // The percentage is the fraction of the current frame already past, cut to a whole number. At
  // 25, 60,000 us is 1.5 frames, giving 50; 79,999 us is just short of 2 frames, giving 99 and not
  // 100.
  const case_t cases[] = {
      {25000, 60000.0, 50},
      {25000, 40000.0, 0},
      {25000, 39999.0, 99},
      {25000, 79999.0, 99},
      {29970, 33333.34, 0},
      {29970, 50000.0, 50},
      {23976, 62500.0, 50},
      // Last microsecond of frames whose length is not a whole microsecond.
      {23976, 83333.0, 99},
      {59940, 33333.0, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rate " << c.rate << " at " << c.usec << " us");
    set_frame_rate_milli(c.rate);
    EXPECT_EQ(time(c.usec).get_subframe_percent(), c.percent);
  }
}

TEST_F(time_value, subframe_percent_stays_below_100_over_many_frames) {
  const std::int64_t rates[] = {23976, 29970, 59940};
  for (const std::int64_t rate : rates) {
    set_frame_rate_milli(rate);
    // Steps through every microsecond of two seconds, which is 48, 60 or 120 frames depending on
    // the rate.
    for (double usec = 0.0; usec < 2000000.0; usec += 1.0) {
      const std::int64_t percent = time(usec).get_subframe_percent();
      if (percent < 0 || percent > 99) {
        ADD_FAILURE() << "rate " << rate << " at " << usec << " us: " << percent;
        // One report per rate is enough; the outer loop goes on with the next rate.
        break;
      }
    }
  }
}

TEST_F(time_value, clock_fields_truncate_toward_zero) {
  struct case_t {
    double usec;
    std::int64_t milliseconds, hours, minutes, seconds;
  };
  // Milliseconds count the whole time, while minutes and seconds are what is left after the larger
  // unit. A tenth of a microsecond below a minute is still 59 s and 59,999 ms, with no rounding
  // up, and hours go past 24.
  const case_t cases[] = {
      {1234.9, 1, 0, 0, 0},
      {59999999.9, 59999, 0, 0, 59},
      {3599999999.9, 3599999, 0, 59, 59},
      {3600000000.0, 3600000, 1, 0, 0},
      {360000000000.0, 360000000, 100, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usec);
    const time value(c.usec);
    EXPECT_EQ(value.get_milliseconds(), c.milliseconds);
    EXPECT_EQ(value.get_hours(), c.hours);
    EXPECT_EQ(value.get_minutes(), c.minutes);
    EXPECT_EQ(value.get_seconds(), c.seconds);
  }
}

TEST_F(time_value, from_milliseconds_and_zero) {
  // Starts at 7 to show that the old value is replaced: 2.5 ms gives 2500 us, not 2507.
  time value(7.0);
  value.from_milliseconds(2.5);
  EXPECT_EQ(value.get_usec(), 2500.0);
  EXPECT_TRUE(time().is_zero());
  // Equal to zero in whole microseconds, yet not zero.
  EXPECT_EQ(time(0.4), time());
  EXPECT_FALSE(time(0.4).is_zero());
}

TEST(time_comparison, compares_whole_microseconds) {
  struct case_t {
    double a, b;
    bool equal, less;
  };
  // Each side is cut toward zero before comparing: 10.2 and 10.9 are both 10 and so equal, while
  // -2.0 and -1.5 become -2 and -1.
  const case_t cases[] = {
      {10.2, 10.9, true, false},
      {10.9, 11.0, false, true},
      {11.0, 10.9, false, false},
      {-0.5, 0.5, true, false},  // both truncate to 0
      {1e12 + 0.25, 1e12 + 0.75, true, false},
      {-2.0, -1.5, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
    const time a(c.a), b(c.b);
    EXPECT_EQ(a == b, c.equal);
    // The remaining operators must follow from the two table columns, so none can disagree with ==
    // and <.
    EXPECT_EQ(a != b, !c.equal);
    EXPECT_EQ(a < b, c.less);
    EXPECT_EQ(a <= b, c.less || c.equal);
    EXPECT_EQ(a > b, !c.less && !c.equal);
    EXPECT_EQ(a >= b, !c.less);
  }
}

TEST(time_arithmetic, keeps_fractions_of_a_microsecond) {
  // These two compare as equal, yet their difference must still be 0.7: arithmetic does not cut to
  // whole microseconds.
  const time early(10.2), late(10.9);
  EXPECT_NEAR((late - early).get_usec(), 0.7, 1e-12);
  EXPECT_NEAR((early + late).get_usec(), 21.1, 1e-12);
  EXPECT_NEAR((early + 0.5).get_usec(), 10.7, 1e-12);
  EXPECT_NEAR((0.5 + early).get_usec(), 10.7, 1e-12);
  EXPECT_NEAR((late - 0.5).get_usec(), 10.4, 1e-12);
  EXPECT_NEAR((20.0 - late).get_usec(), 9.1, 1e-12);

  time sum(0.4);
  sum += time(0.4);
  EXPECT_NEAR(sum.get_usec(), 0.8, 1e-12);
  EXPECT_EQ(sum, time());  // still below one whole microsecond
  // The sum is now 1.2, which compares equal to 1.0. Had each step been cut to whole microseconds,
  // it would still be 0.
  sum += time(0.4);
  EXPECT_EQ(sum, time(1.0));
  // Taking away 1.2 rather than 1.0 gets back to zero, which shows the fraction was kept; the
  // tolerance covers floating-point rounding.
  sum -= time(1.2);
  EXPECT_NEAR(sum.get_usec(), 0.0, 1e-12);
}

}  // namespace
}  // namespace oxel::timing
