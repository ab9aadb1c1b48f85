/*
 * Checks how a date_time is built, copied, compared and turned into text, and how it is made from
 * a time point or from the current calendar time. Tests that expect fixed local fields hold a
 * utc_zone for their duration, since the conversion depends on the zone of the process. The
 * current time is checked twice: between two readings of the calendar clock, and against a fake
 * calendar that stands at a chosen moment.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>
#include <utility>

#include "oxel/date_time.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_calendar.h"

namespace oxel {
namespace {

// Runs the test in UTC and restores the previous zone afterwards.
class utc_zone {
 public:
  utc_zone() {
    // The old value is copied into a string before setenv() runs, because the pointer from
    // getenv() may not stay valid after the environment changes.
    if (const char* zone = getenv("TZ")) previous_ = zone;
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ here, so the call has to follow each change, in the
    // destructor too.
    tzset();
  }
  ~utc_zone() {
    if (previous_) setenv("TZ", previous_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  // Empty means that TZ was not set, which differs from set to an empty text: the first is
  // restored by unsetenv().
  std::optional<std::string> previous_;
};

TEST(date_time, default_is_all_zero_with_default_separators) {
  const date_time value;
  EXPECT_EQ(value.year + value.month + value.day_of_week + value.day + value.hour + value.minute +
                value.second + value.milliseconds,
            0);
  EXPECT_EQ(value.date_separator, "/");
  EXPECT_EQ(value.time_separator, ":");
}

TEST(date_time, assignment_takes_every_field_and_both_separators) {
  date_time source(2025, 12, 31, 3, 23, 59, 58, 999);
  source.date_separator = "-";
  source.time_separator = ".";
  date_time target(1999, 1, 2, 6, 3, 4, 5, 6);
  target.date_separator = "|";
  // The copy is taken before the move, because source need not keep its separators afterwards.
  const date_time expected = source;
  target = std::move(source);
  EXPECT_EQ(target, expected);
  EXPECT_EQ(target.day_of_week, 3);
  EXPECT_EQ(target.milliseconds, 999);
  EXPECT_EQ(target.date_separator, "-");
  EXPECT_EQ(target.time_separator, ".");
}

TEST(date_time, constructor_takes_day_before_day_of_week) {
  // Day 7 and day of week 4 differ, so exchanged arguments would show.
  const date_time value(2024, 3, 7, 4, 9, 5, 10, 123);
  EXPECT_EQ(value.year, 2024);
  EXPECT_EQ(value.month, 3);
  EXPECT_EQ(value.day, 7);
  EXPECT_EQ(value.day_of_week, 4);
  EXPECT_EQ(value.hour, 9);
  EXPECT_EQ(value.minute, 5);
  EXPECT_EQ(value.second, 10);
  EXPECT_EQ(value.milliseconds, 123);
  EXPECT_EQ(value.date_separator, "/");
  EXPECT_EQ(value.time_separator, ":");
}

TEST(date_time, copy_keeps_all_ten_fields) {
  date_time original(2023, 12, 31, 0, 23, 59, 59, 999);
  original.date_separator = "-";
  original.time_separator = ".";
  const date_time copy(original);
  // Neither being earlier means that the compared calendar fields are equal. The day of week and
  // the separators take no part in that, so they are checked one by one.
  EXPECT_FALSE(is_earlier(copy, original));
  EXPECT_FALSE(is_earlier(original, copy));
  EXPECT_EQ(copy.day_of_week, 0);
  EXPECT_EQ(copy.date_separator, "-");
  EXPECT_EQ(copy.time_separator, ".");
}

TEST(date_time, time_point_becomes_local_calendar_fields) {
  utc_zone zone;
  // 2024-03-07 09:05:00.123 UTC, a Thursday.
  const date_time value = date_time::from_time_point(1709802300, 123456789);
  EXPECT_EQ(value.year, 2024);
  EXPECT_EQ(value.month, 3);
  EXPECT_EQ(value.day, 7);
  EXPECT_EQ(value.day_of_week, 4);
  EXPECT_EQ(value.hour, 9);
  EXPECT_EQ(value.minute, 5);
  EXPECT_EQ(value.second, 0);
  // The second argument is in nanoseconds and is cut to whole milliseconds: 123456789 gives 123.
  EXPECT_EQ(value.milliseconds, 123);
}

TEST(date_time, local_time_is_now) {
  // The same clock as the one read (the calendar's, the system's unless a
  // test run starts it elsewhere): time() reads a coarser one, which can
  // still show the previous second just after the real clock turned.
  const auto seconds_now = [] { return static_cast<time_t>(timing::get_calendar_time().seconds); };
  const time_t before = seconds_now();
  const date_time now = date_time::get_local_time();
  const time_t after = seconds_now();
  EXPECT_FALSE(is_earlier(now, date_time::from_time_point(before, 0)));
  // The readings are whole seconds, so the upper bound is one second past the later one. If both
  // read 100 and now is 100.7, it is not before 100 and it is before 101.
  EXPECT_TRUE(is_earlier(now, date_time::from_time_point(after + 1, 0)));
  EXPECT_EQ(now.date_separator, "/");
}

TEST(date_time, local_time_follows_a_replaced_calendar_and_the_system_clock_comes_back) {
  const utc_zone utc;
  {
    test::fake_calendar calendar(1830297599, 999);  // 2027-12-31 23:59:59.999 UTC
    EXPECT_EQ(date_time::get_local_time(), date_time(2027, 12, 31, 5, 23, 59, 59, 999));
    // One millisecond carries through every field, from the milliseconds up to the year, and moves
    // the day of week from 5 to 6.
    calendar.advance_ms(1);
    EXPECT_EQ(date_time::get_local_time(), date_time(2028, 1, 1, 6, 0, 0, 0, 0));
  }
  EXPECT_GT(date_time::get_local_time().year, 2000) << "the system's clock again";
}

TEST(date_time, earlier_compares_calendar_fields_only) {
  struct case_t {
    date_time a, b;
    bool earlier;
  };
  const case_t cases[] = {
      {{2024, 3, 7, 4, 9, 5, 0, 122}, {2024, 3, 7, 4, 9, 5, 0, 123}, true},
      {{2024, 3, 7, 4, 9, 5, 0, 123}, {2024, 3, 7, 4, 9, 5, 0, 122}, false},
      {{2023, 12, 31, 0, 23, 59, 59, 999}, {2024, 1, 1, 1, 0, 0, 0, 0}, true},
      {{2024, 3, 7, 6, 9, 5, 0, 0}, {2024, 3, 7, 1, 9, 5, 0, 0}, false},  // day of week ignored
      {{2024, 2, 29, 4, 0, 0, 0, 0}, {2024, 3, 1, 5, 0, 0, 0, 0}, true},
  };
  // The rows cover a difference in the last field alone, a later year with smaller fields below
  // it, and the step from 29 February to 1 March.
  for (const auto& c : cases) EXPECT_EQ(is_earlier(c.a, c.b), c.earlier);
}

TEST(date_time, time_string_pads_each_field_to_two_digits) {
  struct time_case {
    std::uint16_t hour, minute, second;
    const char* separator;
    const char* text;
  };
  // An empty separator leaves the padded digits side by side, so 12, 30 and 45 give "123045".
  for (const time_case c : {time_case{9, 5, 0, ":", "09:05:00"}, time_case{0, 0, 0, ":", "00:00:00"},
                            time_case{23, 59, 10, ".", "23.59.10"}, time_case{12, 30, 45, "", "123045"}}) {
    date_time t;
    t.hour = c.hour;
    t.minute = c.minute;
    t.second = c.second;
    t.time_separator = c.separator;
    EXPECT_EQ(t.get_time_string(), c.text);
  }
}

TEST(date_time, the_12_hour_text_shows_the_date_then_the_hour_with_am_or_pm) {
  struct clock_case {
    std::uint16_t hour, minute;
    const char* text;
  };
  // Hours from 13 on lose 12 and 12 itself stays, both with PM. Hour 0 is shown as 00 with AM, not
  // as 12.
  for (const clock_case c : {clock_case{13, 5, "2024/03/05 01:05 PM"}, clock_case{12, 30, "2024/03/05 12:30 PM"},
                             clock_case{0, 10, "2024/03/05 00:10 AM"}, clock_case{9, 59, "2024/03/05 09:59 AM"},
                             clock_case{23, 0, "2024/03/05 11:00 PM"}}) {
    // The 7 seconds do not appear in the text, which ends at the minute.
    date_time t(2024, 3, 5, 2, c.hour, c.minute, 7, 0);
    EXPECT_EQ(t.to_string_12h(), c.text);
  }
  date_time dotted(2024, 12, 24, 2, 18, 45, 0, 0);
  dotted.date_separator = "-";
  dotted.time_separator = ".";
  EXPECT_EQ(dotted.to_string_12h(), "2024-12-24 06.45 PM");
}

}  // namespace
}  // namespace oxel
