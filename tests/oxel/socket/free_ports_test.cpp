// The ports tests hand to the programs they start: free, outside the
// kernel's ephemeral range, and never handed to two test processes at once.
#include "tests/support/free_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

namespace oxel::test {
namespace {

// Whether another process (another open of the shared file stands for one)
// could reserve `port` now; it lets the port go again at once.
bool another_process_could_reserve(int port) {
  const int file = ::open(port_reservation_file().c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) return false;
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = port;
  range.l_len = 1;
  const bool reserved = ::fcntl(file, F_OFD_SETLK, &range) == 0;
  ::close(file);  // drops the lock with the file description
  return reserved;
}

TEST(free_ports, a_run_lies_below_the_ephemeral_range_and_is_kept_from_other_processes) {
  std::set<int> taken;
  const int first = free_port_run(3, taken);
  ASSERT_NE(first, 0);
  EXPECT_GE(first, lowest_test_port);
  EXPECT_LT(first + 3, first_ephemeral_port() + 1);
  EXPECT_EQ(taken, (std::set<int>{first, first + 1, first + 2}));
  for (int port = first; port < first + 3; ++port) {
    SCOPED_TRACE(port);
    EXPECT_FALSE(another_process_could_reserve(port));
    // And this process does not hand it out twice either.
    EXPECT_FALSE(reserve_port(port));
  }
}

TEST(free_ports, runs_drawn_one_after_another_never_share_a_port) {
  std::set<int> seen;
  for (int run = 0; run < 20; ++run) {
    std::set<int> taken;  // a fresh set each time, as separate fixtures have
    const int first = free_port_run(10, taken);
    ASSERT_NE(first, 0);
    for (int port = first; port < first + 10; ++port) EXPECT_TRUE(seen.insert(port).second) << port;
  }
}

}  // namespace
}  // namespace oxel::test
