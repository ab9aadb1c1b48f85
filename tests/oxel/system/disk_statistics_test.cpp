#include "oxel/system/win32/disk_statistics.h"

#include <gtest/gtest.h>

#include "oxel/log_level.h"
#include "oxel/system/win32/disk_statistics_internal.h"
#include "tests/oxel/system/file_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

TEST(disk_statistics, free_space_lies_between_zero_and_the_total) {
  test::temp_folder folder;
  const double free_bytes = get_disk_free_space(folder.path());
  const double total_bytes = get_disk_total_space(folder.path());
  EXPECT_GT(total_bytes, 0.0);
  EXPECT_GT(free_bytes, 0.0);
  EXPECT_LE(free_bytes, total_bytes);
  EXPECT_EQ(get_disk_free_space(folder.file("missing/deeper")), 0.0);
  EXPECT_EQ(get_disk_total_space(folder.file("missing/deeper")), 0.0);
}

TEST(disk_statistics, cluster_size_is_4096_for_every_drive) {
  EXPECT_EQ(get_cluster_size("/"), 4096u);
  EXPECT_EQ(get_cluster_size("Z:"), 4096u);
}

TEST(disk_statistics, volume_name_is_empty_for_anything_but_a_folder) {
  test::temp_folder folder;
  test::write_text_file(folder.file("f"), "x");
  EXPECT_EQ(get_volume_name(folder.file("missing")), "");
  EXPECT_EQ(get_volume_name(folder.file("f")), "");
}

TEST(disk_statistics, throttle_reports_a_lasting_failure_about_once_per_second) {
  detail::report_throttle throttle;
  struct step {
    std::uint32_t now;
    bool reports;
  };
  // Calls every 100 ms from t = 0: the first only starts the clock.
  const step steps[] = {{0, false},    {100, false},  {1000, false}, {1100, true},
                        {1200, false}, {2100, false}, {2200, true},  {2300, false}};
  for (const auto& s : steps) EXPECT_EQ(throttle.should_report(s.now), s.reports) << s.now;
}

TEST(disk_statistics, throttle_survives_the_millisecond_counter_wrapping) {
  detail::report_throttle throttle;
  EXPECT_FALSE(throttle.should_report(0xFFFFFF00u));
  EXPECT_FALSE(throttle.should_report(0x000002E8u));  // 1000 ms later
  EXPECT_TRUE(throttle.should_report(0x000002E9u));
}

TEST(disk_statistics, rate_is_bytes_per_second_over_the_sample_interval) {
  const detail::disk_sample first{1000, 5000, 0};
  const detail::disk_sample half_second{1000 + 1000000, 5000 + 500000, 5000000};
  EXPECT_DOUBLE_EQ(detail::transfer_rate_mbps(first, half_second), 3.0);
  const detail::disk_sample too_soon{2000000, 2000000, 9999};
  EXPECT_EQ(detail::transfer_rate_mbps(first, too_soon), 0.0);
}

TEST(disk_statistics, samples_count_512_byte_sectors) {
  test::temp_folder folder;
  const std::string stats = folder.file("stat");
  test::write_text_file(stats, "   10 0 4 20  30 0 8 40 0 60 60\n");
  detail::disk_sample sample;
  ASSERT_TRUE(detail::read_disk_sample(stats, sample));
  EXPECT_EQ(sample.bytes_read, 4u * 512);
  EXPECT_EQ(sample.bytes_written, 8u * 512);
  EXPECT_GT(sample.query_time, 0u);
  test::write_text_file(stats, "1 2 3\n");
  EXPECT_FALSE(detail::read_disk_sample(stats, sample));
  EXPECT_FALSE(detail::read_disk_sample(folder.file("missing"), sample));
}

TEST(disk_statistics, a_missing_drive_gives_zero_and_a_single_failure_is_not_logged) {
  test::log_capture capture;
  EXPECT_EQ(get_disk_transfer_rate_mbps("/no/such/drive"), 0.0);
  EXPECT_EQ(get_disk_transfer_rate_mbps("/no/such/drive"), 0.0);
  EXPECT_EQ(capture.count(ERROR, "get_disk_transfer_rate_mbps : Invalid disk"), 0);
}

TEST(disk_statistics, first_call_for_a_drive_gives_zero) {
  test::temp_folder folder;
  std::string statistics_file;
  ASSERT_TRUE(detail::find_disk_statistics_file(folder.path(), statistics_file));
  detail::disk_sample probe;
  if (!detail::read_disk_sample(statistics_file, probe))
    GTEST_SKIP() << "the temporary folder is on no block device here";
  EXPECT_EQ(get_disk_transfer_rate_mbps(folder.path()), 0.0);
  EXPECT_GE(get_disk_transfer_rate_mbps(folder.path()), 0.0);
}

}  // namespace
}  // namespace oxel::win32
