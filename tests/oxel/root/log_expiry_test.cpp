/*
 * Checks the date arithmetic that decides which log files have expired. days_before moves a start
 * date back by whole days to give a threshold, and is_earlier compares a file's date with it. Both
 * are run over tables of named cases, with the month lengths they depend on tested separately.
 */
#include <gtest/gtest.h>

#include "oxel/log_manager_internal.h"

namespace oxel {
namespace {

// Builds a date from plain ints, which the constructor takes as 16-bit values. The default time
// has no zero field, so a calculation that loses the time of day is noticed.
date_time at(int year, int month, int day, int hour = 14, int minute = 30, int second = 15, int ms = 250) {
  return date_time(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                   static_cast<std::uint16_t>(day), 0, static_cast<std::uint16_t>(hour),
                   static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second),
                   static_cast<std::uint16_t>(ms));
}

struct expiry_case {
  const char* name;
  date_time start;
  int days;
  int year, month, day;  // the threshold: files written before it are old
};

// The fixture has no state; it only ties the table's row type to the test.
class log_expiry_threshold : public ::testing::TestWithParam<expiry_case> {};

TEST_P(log_expiry_threshold, moves_back_by_calendar_days_keeping_the_time_of_day) {
  const expiry_case& c = GetParam();
  const date_time t = detail::days_before(c.start, c.days);
  EXPECT_EQ(t.year, c.year);
  EXPECT_EQ(t.month, c.month);
  EXPECT_EQ(t.day, c.day);
  EXPECT_EQ(t.hour, c.start.hour);
  EXPECT_EQ(t.minute, c.start.minute);
  EXPECT_EQ(t.second, c.start.second);
  EXPECT_EQ(t.milliseconds, c.start.milliseconds);
}

// The rows cross each kind of month end. Ten days before 2024-03-07, for example, takes seven days
// to reach February 29 and three more to reach the 26th; in 2023 the same steps end on the 25th.
// The row with 3 * 365 + 1 days needs the extra one for February 29, 2024.
INSTANTIATE_TEST_SUITE_P(
    calendar, log_expiry_threshold,
    ::testing::Values(
        expiry_case{"no_days", at(2025, 7, 31), 0, 2025, 7, 31},
        expiry_case{"within_a_month", at(2025, 7, 31), 10, 2025, 7, 21},
        expiry_case{"into_a_30_day_month", at(2025, 5, 1), 1, 2025, 4, 30},
        expiry_case{"into_a_31_day_month", at(2025, 8, 1), 1, 2025, 7, 31},
        expiry_case{"into_february_of_a_leap_year", at(2024, 3, 1), 1, 2024, 2, 29},
        expiry_case{"into_february_of_a_common_year", at(2023, 3, 1), 1, 2023, 2, 28},
        expiry_case{"across_a_leap_february", at(2024, 3, 7), 10, 2024, 2, 26},
        expiry_case{"across_a_common_february", at(2023, 3, 7), 10, 2023, 2, 25},
        expiry_case{"a_whole_month_back_from_its_last_day", at(2025, 3, 31), 31, 2025, 2, 28},
        expiry_case{"across_the_year_change", at(2025, 1, 5), 10, 2024, 12, 26},
        expiry_case{"from_new_years_day", at(2025, 1, 1), 1, 2024, 12, 31},
        expiry_case{"a_year_back_across_a_leap_day", at(2025, 1, 1), 365, 2024, 1, 2},
        expiry_case{"a_leap_year_is_366_days", at(2024, 12, 31), 365, 2024, 1, 1},
        expiry_case{"several_years_back", at(2026, 12, 17), 3 * 365 + 1, 2023, 12, 17},
        // Every year divisible by 4 counts as a leap year, as the file dates always have.
        expiry_case{"century_year_divisible_by_4", at(2100, 3, 1), 1, 2100, 2, 29}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(log_expiry, month_lengths) {
  const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(detail::days_in_month(month, 2023), common[month - 1]) << "month " << month;
    // Only February differs between the two years: 2024 is divisible by 4 and 2023 is not.
    EXPECT_EQ(detail::days_in_month(month, 2024), month == 2 ? 29 : common[month - 1]) << "month " << month;
  }
}

struct age_case {
  const char* name;
  date_time written;
  bool old;
};

class log_file_age : public ::testing::TestWithParam<age_case> {};

// Ten days before 2025-01-05 14:30:15.250 is 2024-12-26 at the same time.
TEST_P(log_file_age, files_written_before_the_threshold_are_old) {
  const age_case& c = GetParam();
  const date_time threshold = detail::days_before(at(2025, 1, 5), 10);
  // The comparison is strict, so a file written exactly at the threshold is kept.
  EXPECT_EQ(is_earlier(c.written, threshold), c.old);
}

// The rows close in on the threshold to one millisecond on either side. The two in January 2025
// have smaller month and day numbers than December 26 but are later, so they fail if a smaller day
// or month is allowed to outweigh the year.
INSTANTIATE_TEST_SUITE_P(
    around_the_threshold, log_file_age,
    ::testing::Values(age_case{"a_year_earlier", at(2023, 12, 31), true},
                      age_case{"the_day_before", at(2024, 12, 25, 23, 59, 59, 999), true},
                      age_case{"one_millisecond_before", at(2024, 12, 26, 14, 30, 15, 249), true},
                      age_case{"at_the_threshold", at(2024, 12, 26, 14, 30, 15, 250), false},
                      age_case{"later_that_day", at(2024, 12, 26, 14, 30, 16, 0), false},
                      age_case{"smaller_day_number_in_the_next_year", at(2025, 1, 1, 0, 0, 0, 0), false},
                      age_case{"smaller_month_number_in_the_next_year", at(2025, 1, 4), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxel
