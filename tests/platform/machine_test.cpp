#include "platform/os/machine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

namespace os = platform::os;

TEST(os_version, release_text_becomes_major_times_ten_plus_minor) {
  const std::pair<const char*, int> cases[] = {{"6.1.0-18-amd64", 61},
                                               {"5.10.0", 60},
                                               {"4.19", 59},
                                               {"6", 60},
                                               {"6.x", 60},
                                               {"", 0},
                                               {"abc", 0},
                                               {"10.2.3", 102}};
  for (const auto& [release, expected] : cases)
    EXPECT_EQ(os::detail::version_number_from_release(release), expected) << release;
}

TEST(host_name, is_the_kernels_host_name_unless_the_process_goes_by_another) {
  std::string expected;
  std::getline(std::ifstream("/proc/sys/kernel/hostname"), expected);
  EXPECT_EQ(os::get_host_name(), expected);
  os::set_host_name("stage-left");
  EXPECT_EQ(os::get_host_name(), "stage-left");
  os::set_host_name("");
  EXPECT_EQ(os::get_host_name(), expected);
}

TEST(locked_memory, limit_grows_by_the_amount_or_stays_when_refused) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &before), 0);
  const bool grown = os::grow_locked_memory_limit(1u << 20);
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &after), 0);
  if (before.rlim_cur == RLIM_INFINITY) {
    EXPECT_TRUE(grown);
    EXPECT_EQ(after.rlim_cur, RLIM_INFINITY);
  } else if (grown) {
    EXPECT_EQ(after.rlim_cur, before.rlim_cur + (1u << 20));
    EXPECT_GE(after.rlim_max, after.rlim_cur);
  } else {
    EXPECT_EQ(after.rlim_cur, before.rlim_cur);
  }
}
