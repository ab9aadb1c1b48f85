/*
 * Runs a table of timecode texts through both ways of reading them: parse(), which changes a time
 * in place and reports success, and from_timecode_text(), which returns a new time. Every case has
 * a starting value, because signed text is relative to it and unreadable text must leave it
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "oxel/timing/frame_rate.h"
#include "oxel/timing/time.h"
#include "tests/oxel/timing/frame_rate_guard.h"

namespace oxel::timing {
namespace {

using time_parse = test::frame_rate_guard;

// One text with the value held before reading it, whether parse() accepts it, and the timecode
// expected afterwards.
struct parse_case {
  const char* text;
  const char* start;
  bool read;
  const char* result;
};

// At 25 frames per second; "start" is the value before parsing.
const parse_case parse_cases[] = {
    {"01:02:03:04", "00:00:09:00", true, "01:02:03:04"},
    {"3:4", "05:00:00:00", true, "00:00:03:04"},
    {"1:00", "00:00:00:00", true, "00:00:01:00"},
    {"10203", "00:00:00:00", true, "00:01:02:03"},
    {"7", "00:00:00:00", true, "00:00:00:07"},
    {"1000000", "00:00:00:00", true, "01:00:00:00"},
    {"+1:00", "00:00:10:00", true, "00:00:11:00"},
    {"-2:00", "00:00:10:00", true, "00:00:08:00"},
    {"+10", "00:01:00:00", true, "00:01:00:10"},
    {"1:-5:00", "00:00:00:00", true, "00:01:00:00"},
    {"::2:", "00:00:00:00", true, "00:00:02:00"},
    {"", "00:00:04:00", false, "00:00:04:00"},
    {"+", "00:00:04:00", false, "00:00:04:00"},
    {"1:2:3:4:5", "00:00:04:00", false, "00:00:04:00"},
    {"12a4", "00:00:04:00", false, "00:00:04:00"},
    {"1.2", "00:00:04:00", false, "00:00:04:00"},
};

// Missing fields on the left count as zero, so "3:4" is 3 seconds and 4 frames. Digits without
// colons are split in pairs from the right: "10203" reads as 1, 02, 03. A leading sign adds to or
// subtracts from the start: "-2:00" from 10 s gives 8 s.
TEST_F(time_parse, reads_fields_from_the_right_and_applies_the_sign) {
  set_frame_rate_milli(25000);
  for (const parse_case& c : parse_cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    time value;
    ASSERT_TRUE(time::parse(c.start, value));
    // Copied now because the next parse() overwrites value, and from_timecode_text() needs the
    // original start.
    const time start = value;
    EXPECT_EQ(time::parse(c.text, value), c.read);
    EXPECT_EQ(value.to_string(), c.result);
    // The same reading as a value: the start itself when the text does not read.
    EXPECT_EQ(time::from_timecode_text(c.text, start).to_string(), c.result);
  }
}

TEST_F(time_parse, frames_beyond_a_second_carry_into_the_seconds) {
  set_frame_rate_milli(25000);
  time value;
  // At 25 frames per second, 30 frames are one second and 5 frames.
  ASSERT_TRUE(time::parse("00:00:00:30", value));
  EXPECT_EQ(value.to_string(), "00:00:01:05");
  EXPECT_EQ(value.to_frames(), 30);
}

}  // namespace
}  // namespace oxel::timing
