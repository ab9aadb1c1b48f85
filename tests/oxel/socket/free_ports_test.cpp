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

// A run tried where ports already lie: one this process handed out (nothing
// has bound it yet, so a bind alone finds it free), one a socket holds, one
// of the caller's `taken`, the fixed port in the range; each is refused.
TEST(free_ports, a_run_is_refused_where_a_port_was_handed_out_is_bound_taken_or_fixed) {
  std::set<int> handed;
  const int given = free_port_run(2, handed);
  ASSERT_NE(given, 0);
  // Bound here, never handed out (the kernel chose it).
  raw_fd held = bind_udp_on_loopback(0);
  ASSERT_TRUE(held);
  const int bound_at = local_port_of(held.get());
  // Let go again, never handed out: refused only for being in `taken`.
  const int own_taken = [] {
    raw_fd probe = bind_udp_on_loopback(0);
    return probe ? local_port_of(probe.get()) : 0;
  }();
  ASSERT_NE(own_taken, 0);
  struct run_case {
    const char* what;
    int first, count;
  };
  const run_case refused[] = {
      {"the same run again", given, 2},
      {"its second port alone", given + 1, 1},
      {"a run that ends on its first port", given - 2, 3},
      {"a port a socket holds", bound_at, 1},
      {"a port among the caller's taken", own_taken, 1},
      {"the fixed port in the range", fixed_ports_in_range[0], 1},
  };
  for (const run_case& c : refused) {
    SCOPED_TRACE(c.what);
    std::set<int> taken = {own_taken};
    EXPECT_FALSE(take_port_run(c.first, c.count, taken));
    EXPECT_EQ(taken, (std::set<int>{own_taken}));
  }
}

}  // namespace
}  // namespace oxel::test
