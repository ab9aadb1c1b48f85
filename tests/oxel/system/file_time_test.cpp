/*
 * Converts times between POSIX seconds with nanoseconds, 64-bit counts of 100 ns and local
 * calendar fields, and compares them with known instants. The first two tests are pure arithmetic,
 * the next two read the write time of a real file, and the last turns a count into a local date.
 * Tests that involve the local zone set it first, since the zone is shared by the whole process.
 */
#include "oxel/system/win32/file_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "oxel/system/file_browser_entry.h"
#include "oxel/system/win32/file_facts.h"
#include "tests/oxel/system/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

// 2000-01-01 00:00:00 UTC, whose FILETIME is 0x01BF53EB256D4000.
constexpr std::int64_t y2k_unix = 946684800;
constexpr std::uint64_t y2k_file_time = 0x01BF53EB256D4000ull;

// tzset makes the C library read the changed TZ at once; the zone then stays in force for later
// tests in the same process.
void set_time_zone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

TEST(file_time, posix_times_map_to_100ns_units_since_1601) {
  struct row {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    std::uint64_t file_time;
  };
  const row rows[] = {
      {0, 0, file_time_of_unix_epoch},
      {y2k_unix, 0, y2k_file_time},
      {y2k_unix, 150, y2k_file_time + 1},   // below 100 ns is cut off
      {y2k_unix, -100, y2k_file_time - 1},  // a negative part borrows from the seconds
      {-11644473600, 0, 0},                 // 1601-01-01 itself
      {-11644473601, 0, 0},                 // before 1601: unknown
  };
  for (const auto& r : rows) {
    EXPECT_EQ(file_time_from_unix(r.seconds, r.nanoseconds), r.file_time)
        << r.seconds << " s " << r.nanoseconds << " ns";
  }
}

TEST(file_time, conversion_back_to_posix_is_exact_to_100ns) {
  // One unit before the POSIX epoch must give -1 s and 999999900 ns, as the nanoseconds may not be
  // negative; zero gives -11644473600 s.
  for (const std::uint64_t ft :
       {y2k_file_time, y2k_file_time + 1234567, file_time_of_unix_epoch - 1, std::uint64_t{0}}) {
    const unix_time t = unix_time_from_file_time(ft);
    EXPECT_GE(t.nanoseconds, 0);
    EXPECT_LT(t.nanoseconds, 1000000000);
    EXPECT_EQ(file_time_from_unix(t.seconds, t.nanoseconds), ft);
  }
}

TEST(file_time, file_times_of_a_file_use_the_same_scale) {
  test::temp_folder folder;
  const std::string path = folder.file("f.bin");
  test::write_text_file(path, "12345");
  ASSERT_TRUE(test::set_write_time(path, y2k_unix, 500000000));
  // Half a second is 500000000 / 100 = 5000000 units.
  EXPECT_EQ(get_file_write_time(path), y2k_file_time + 5000000);
}

TEST(file_time, now_is_on_the_scale_of_file_times_in_any_time_zone) {
  set_time_zone("CET-1CEST,M3.5.0,M10.5.0/3");
  test::temp_folder folder;
  const std::string path = folder.file("fresh.txt");
  test::write_text_file(path, "x");
  const std::uint64_t written = get_file_write_time(path);
  const std::uint64_t now = get_file_time_now();
  const std::uint64_t ten_seconds = 100000000;
  ASSERT_GT(written, 0u);
  // The counts are unsigned, so the smaller is taken from the larger. A count made from local time
  // would be off by at least an hour, 36000000000 units.
  EXPECT_LT(now > written ? now - written : written - now, ten_seconds);
}

TEST(file_time, date_time_is_local_in_the_rules_of_that_date) {
  set_time_zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::uint64_t hour = 36000000000ull;
  // Standard time is one hour ahead of UTC, so 12:00 becomes 13:00; the July date below gets two
  // hours and becomes 14:00, whatever the season in which the test runs.
  const date_time winter = file_time_to_date_time(y2k_file_time + 12 * hour);
  EXPECT_EQ(winter.year, 2000);
  EXPECT_EQ(winter.month, 1);
  EXPECT_EQ(winter.day, 1);
  EXPECT_EQ(winter.hour, 13);
  // 2000-07-01 12:00:00.250 UTC lies in summer time.
  const std::uint64_t july = file_time_from_unix(962452800, 250000000);
  const date_time summer = file_time_to_date_time(july);
  EXPECT_EQ(summer.month, 7);
  EXPECT_EQ(summer.day, 1);
  EXPECT_EQ(summer.hour, 14);
  EXPECT_EQ(summer.minute, 0);
  EXPECT_EQ(summer.milliseconds, 250);
  EXPECT_EQ(summer.date_separator, "/");
}

}  // namespace
}  // namespace oxel::win32
