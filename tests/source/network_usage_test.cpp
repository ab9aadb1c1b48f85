#include "header/network_usage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace {

// A fake /sys/class/net with one interface.
class net_tree {
 public:
  explicit net_tree(const std::string& root) : root_(root) {
    std::filesystem::create_directories(root_ + "/eth0/statistics");
  }
  void set(std::uint64_t rx, std::uint64_t tx, const char* speed) {
    std::ofstream(root_ + "/eth0/statistics/rx_bytes") << rx << "\n";
    std::ofstream(root_ + "/eth0/statistics/tx_bytes") << tx << "\n";
    if (speed != nullptr) std::ofstream(root_ + "/eth0/speed") << speed << "\n";
  }

 private:
  std::string root_;
};

}  // namespace

TEST(network_usage, load_is_bytes_over_link_capacity_clamped) {
  oxel::test::temp_folder folder;
  net_tree tree(folder.path());
  network_usage usage(folder.path());
  tree.set(1000, 5000, "1000");  // 1 Gb/s: 125,000,000 bytes a second
  EXPECT_EQ(usage.percent("eth0", 10000), 0.0);  // the first call only remembers
  tree.set(1000 + 6250000, 5000 + 6250000, "1000");
  EXPECT_NEAR(usage.percent("eth0", 11000), 10.0, 1e-9);  // 5 % each way over one second
  // No time passed: the last load.
  EXPECT_NEAR(usage.percent("eth0", 11000), 10.0, 1e-9);
  tree.set(1000 + 6250000 + 500000000, 5000 + 6250000, "1000");
  EXPECT_EQ(usage.percent("eth0", 12000), 100.0);
}

TEST(network_usage, unknown_speed_or_missing_interface_gives_no_new_load) {
  oxel::test::temp_folder folder;
  net_tree tree(folder.path());
  network_usage usage(folder.path());
  tree.set(0, 0, "-1");  // virtual interfaces report -1
  usage.percent("eth0", 1000);
  tree.set(1000000, 1000000, "-1");
  EXPECT_EQ(usage.percent("eth0", 2000), 0.0);
  // An interface that does not exist (or a name that is a path) keeps the last load.
  EXPECT_EQ(usage.percent("wlan9", 3000), 0.0);
  EXPECT_EQ(usage.percent("../eth0", 4000), 0.0);
}
