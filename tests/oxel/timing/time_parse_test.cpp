#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "oxel/timing/frame_rate.h"
#include "oxel/timing/time.h"
#include "tests/oxel/timing/frame_rate_guard.h"

namespace oxel::timing {
namespace {

using time_parse = test::frame_rate_guard;

struct parse_case {
  const char* text;
  std::int64_t start_frames;
  std::int64_t hours, minutes, seconds, frames;
};

// At 25 fps, starting from a time of 100 frames (00:00:04:00).
const parse_case parse_cases[] = {
    {"01:02:03:04", 100, 1, 2, 3, 4},
    {" 2:3 ", 100, 0, 0, 2, 3},
    {"7", 100, 0, 0, 0, 7},
    {"1020304", 100, 1, 2, 3, 4},
    {"12345", 100, 0, 1, 24, 20},  // 45 frames at 25 fps run into the next second
    {"1230000000", 100, 1230, 0, 0, 0},  // the digits left of three pairs are hours
    {"+1:00", 100, 0, 0, 5, 0},
    {"-10", 100, 0, 0, 3, 15},
    {"- 0:0:1:0", 100, 0, 0, 3, 0},
};

TEST_F(time_parse, reads_fields_from_the_right_and_adds_or_subtracts_with_a_sign) {
  set_frame_rate_milli(25000);
  for (const parse_case& c : parse_cases) {
    time value;
    value.from_frames(c.start_frames);
    ASSERT_TRUE(time::parse(c.text, value)) << c.text;
    EXPECT_EQ(value.get_hours(), c.hours) << c.text;
    EXPECT_EQ(value.get_minutes(), c.minutes) << c.text;
    EXPECT_EQ(value.get_seconds(), c.seconds) << c.text;
    EXPECT_EQ(value.get_frames(), c.frames) << c.text;
  }
}

TEST_F(time_parse, refuses_text_that_is_no_timecode_and_keeps_the_time) {
  set_frame_rate_milli(25000);
  for (const std::string text : {"", "   ", "abc", "1:x", "1::2", "1:2:3:4:5", "+", "1.5", "-1:-2",
                                 "12a", "9999999999:0"}) {
    time value;
    value.from_frames(100);
    EXPECT_FALSE(time::parse(text, value)) << '"' << text << '"';
    EXPECT_EQ(value.to_frames(), 100) << text;
  }
}

TEST_F(time_parse, counts_frames_at_the_rounded_rate_of_non_integer_rates) {
  set_frame_rate_milli(29970);
  time value;
  ASSERT_TRUE(time::parse("00:01:00:15", value));
  EXPECT_EQ(value.to_frames(), 60 * 30 + 15);
  EXPECT_EQ(value.to_string(), "00:01:00:15");
}

}  // namespace
}  // namespace oxel::timing
