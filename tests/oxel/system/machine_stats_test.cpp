/*
 * Checks the processor share worked out from successive time counters, and the name, memory and
 * version figures of the machine. The sampler keeps the previous sample and returns the busy part
 * of the time added since; hand-made counters test this exactly, while live memory and processor
 * values are held to plausible ranges.
 */
#include "oxel/system/win32/machine_stats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "oxel/system/win32/machine_stats_internal.h"

namespace win32 = oxel::win32;
using platform::os::system_times;

TEST(cpu_usage, first_sample_is_zero_and_later_ones_the_busy_share) {
  win32::detail::cpu_usage_sampler sampler;
  // The fields are idle, kernel and user time, and kernel time includes the idle time.
  EXPECT_EQ(sampler.sample(system_times{1000, 3000, 2000}), 0.0);
  // 100 user + 300 kernel of which 200 idle: 200 busy of 400.
  EXPECT_DOUBLE_EQ(sampler.sample(system_times{1200, 3300, 2100}), 50.0);
  // Nothing elapsed.
  EXPECT_EQ(sampler.sample(system_times{1200, 3300, 2100}), 0.0);
  // Fully idle.
  EXPECT_DOUBLE_EQ(sampler.sample(system_times{1300, 3400, 2100}), 0.0);
  // Fully busy.
  EXPECT_DOUBLE_EQ(sampler.sample(system_times{1300, 3500, 2200}), 100.0);
}

TEST(cpu_usage, missing_sample_gives_minus_one_and_keeps_the_previous_one) {
  win32::detail::cpu_usage_sampler sampler;
  EXPECT_EQ(sampler.sample(std::nullopt), -1.0);
  EXPECT_EQ(sampler.sample(system_times{10, 20, 30}), 0.0) << "still the first sample";
  EXPECT_EQ(sampler.sample(std::nullopt), -1.0);
  // Since the last real sample 10 idle, 20 kernel and 20 user were added: 30 busy of 40. Had the
  // missing sample cleared the stored one, this would be 0.
  EXPECT_DOUBLE_EQ(sampler.sample(system_times{20, 40, 50}), 75.0);
}

TEST(cpu_usage, counters_that_wrap_past_32_bits_still_give_the_share) {
  win32::detail::cpu_usage_sampler sampler;
  const std::uint64_t near_wrap = 0xFFFFFF00u;
  sampler.sample(system_times{near_wrap, near_wrap, near_wrap});
  // The counts cross the 32-bit boundary: idle +256, kernel +512 (idle included), user +512.
  const double usage =
      sampler.sample(system_times{near_wrap + 0x100, near_wrap + 0x200, near_wrap + 0x200});
  // Busy is 512 + 512 - 256 = 768 of 1024.
  EXPECT_DOUBLE_EQ(usage, 75.0);
}

TEST(cpu_usage, this_machine_gives_a_percentage) {
  const double first = win32::get_cpu_usage();
  const double second = win32::get_cpu_usage();
  // A lower limit of 0 also rules out -1, the answer for a missing sample.
  EXPECT_GE(first, 0.0);
  EXPECT_GE(second, 0.0);
  EXPECT_LE(second, 100.0);
}

TEST(machine_stats, computer_name_is_the_host_name) {
  std::string host;
  std::getline(std::ifstream("/proc/sys/kernel/hostname"), host);
  EXPECT_EQ(win32::get_computer_name(), host.empty() ? "localhost" : host);
}

TEST(machine_stats, memory_figures_are_plausible) {
  const double load = win32::get_memory_load();
  EXPECT_GT(load, 0.0);
  EXPECT_LE(load, 100.0);
  const std::uint64_t before = win32::get_process_working_set();
  // Filling the block touches its pages, so they count as resident; only half its size is demanded
  // below, which leaves room for memory given back meanwhile.
  std::vector<char> block(32u << 20, 1);
  EXPECT_GE(win32::get_process_working_set(), before + (16u << 20));
  EXPECT_EQ(block.back(), 1);
  EXPECT_GE(win32::get_windows_version(), 30) << "any kernel this program runs on is 3.0 or later";
}
