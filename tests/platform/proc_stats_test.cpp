#include "platform/os/proc_stats.h"

#include <gtest/gtest.h>

#include "platform/os/proc_stats_internal.h"

namespace os = platform::os;

TEST(proc_stat, sums_the_cpu_line_into_idle_kernel_and_user) {
  // user nice system idle iowait irq softirq steal guest guest_nice
  const auto times = os::detail::parse_proc_stat(
      "cpu  100 20 30 400 50 6 7 8 900 900\n"
      "cpu0 1 2 3 4 5 6 7 8 9 10\n");
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(times->user, 120u);
  EXPECT_EQ(times->idle, 450u);
  // Kernel time includes idle time, as the busy share expects.
  EXPECT_EQ(times->kernel, 30u + 450u + 6u + 7u + 8u);
}

TEST(proc_stat, old_kernels_with_four_columns_are_read) {
  const auto times = os::detail::parse_proc_stat("cpu 1 2 3 4\n");
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(times->user, 3u);
  EXPECT_EQ(times->idle, 4u);
  EXPECT_EQ(times->kernel, 7u);
}

TEST(proc_stat, texts_without_a_full_cpu_line_give_nothing) {
  for (const char* text :
       {"", "cpu\n", "cpu 1 2 3\n", "cpu0 1 2 3 4\n", "intr 1 2 3 4\n", "cpu a b c d\n"}) {
    EXPECT_FALSE(os::detail::parse_proc_stat(text).has_value()) << text;
  }
}

TEST(proc_meminfo, memory_load_is_the_used_share_of_total) {
  const auto load = os::detail::parse_memory_load(
      "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:    4000000 kB\n");
  ASSERT_TRUE(load.has_value());
  EXPECT_EQ(*load, 75u);
}

TEST(proc_meminfo, incomplete_or_inconsistent_texts_give_nothing) {
  for (const char* text :
       {"", "MemTotal: 100 kB\n", "MemAvailable: 10 kB\n", "MemTotal: 0 kB\nMemAvailable: 0 kB\n",
        "MemTotal: 10 kB\nMemAvailable: 20 kB\n", "MemTotal: x kB\nMemAvailable: 1 kB\n"}) {
    EXPECT_FALSE(os::detail::parse_memory_load(text).has_value()) << text;
  }
}

TEST(proc_stats, this_machine_reports_consistent_figures) {
  const auto times = os::get_system_times();
  ASSERT_TRUE(times.has_value());
  EXPECT_GE(times->kernel, times->idle);
  const auto load = os::get_memory_load_percent();
  ASSERT_TRUE(load.has_value());
  EXPECT_LE(*load, 100u);
}

TEST(proc_stats, resident_bytes_grow_when_memory_is_touched) {
  const std::uint64_t before = os::get_resident_bytes();
  ASSERT_GT(before, 0u);
  constexpr std::size_t size = 64u << 20;
  std::vector<char> block(size, 1);  // written, so resident
  const std::uint64_t after = os::get_resident_bytes();
  EXPECT_GE(after, before + size / 2);
  EXPECT_EQ(block[size - 1], 1);
}
