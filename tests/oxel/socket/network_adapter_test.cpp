/*
 * Feeds hand-made interface descriptions through the list builder and the default picker, then
 * runs the manager on the machine's own interfaces or on a substituted query. An adapter yields
 * one record per address, with broadcast and subnet derived from address and mask, and a loopback
 * record follows unless an interface already holds 127.0.0.1. The manager is a singleton, so its
 * fixture destroys it after each test to keep one test's list out of the next.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "oxel/singleton.h"
#include "oxel/socket/address.h"
#include "oxel/socket/network_adapter_internal.h"
#include "oxel/socket/network_adapter_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"

namespace oxel::socket {
namespace {

using detail::system_adapter;
using detail::system_address;

// Description and name differ, so a test can tell which one lands in which record field. The
// hardware address starts and ends with bytes below 0x10, which exposes how leading zeros are
// treated.
system_adapter make_adapter(const std::string& name, std::vector<system_address> addresses, int index = 3) {
  system_adapter a;
  a.description = name + " description";
  a.name = name;
  a.mac = {0x00, 0x1B, 0x21, 0x3A, 0x4F, 0x0E};
  a.index = index;
  a.addresses = std::move(addresses);
  return a;
}

TEST(network_adapter, mac_bytes_in_hex_without_leading_zeros) {
  EXPECT_EQ(detail::format_mac({0x00, 0x1B, 0x21, 0x3A, 0x4F, 0x0E}), "0:1b:21:3a:4f:e\n");
  // Seven bytes go in and six come out: 0x99 is dropped. The newline belongs to the result, even
  // when there are no bytes at all.
  EXPECT_EQ(detail::format_mac({0xFF, 0x10, 0x01, 0x00, 0xAB, 0xC0, 0x99}), "ff:10:1:0:ab:c0\n");
  EXPECT_EQ(detail::format_mac({}), "\n");
}

TEST(network_adapter, one_adapter_gives_its_record_then_the_loopback_record) {
  const auto records = detail::build_adapter_list(
      std::vector<system_adapter>{make_adapter("eth0", {{"192.168.1.20", "255.255.255.0"}})});
  ASSERT_EQ(records.size(), 2u);
  const Socket::Adapter& a = records[0];
  // The record's name comes from the description, and adapter_name holds the interface's own name.
  EXPECT_EQ(a.name, "eth0 description");
  EXPECT_EQ(a.adapter_name, "eth0");
  EXPECT_EQ(a.mac, "0:1b:21:3a:4f:e\n");
  EXPECT_EQ(a.address, "192.168.1.20");
  EXPECT_EQ(a.mask, "255.255.255.0");
  EXPECT_EQ(a.broadcast, "192.168.1.255");
  EXPECT_EQ(a.subnet, text_to_address("192.168.1.0"));
  EXPECT_EQ(a.host_number, 20);
  EXPECT_EQ(a.index, 3);

  const Socket::Adapter& lo = records[1];
  EXPECT_EQ(lo.name, "localhost");
  EXPECT_EQ(lo.adapter_name, "");
  EXPECT_EQ(lo.mac, "");
  EXPECT_EQ(lo.address, "127.0.0.1");
  // With every mask bit set, broadcast and subnet both equal the address. The index of -1 keeps
  // this record apart from kernel interfaces, whose indexes are positive.
  EXPECT_EQ(lo.mask, "255.255.255.255");
  EXPECT_EQ(lo.broadcast, "127.0.0.1");
  EXPECT_EQ(lo.subnet, text_to_address("127.0.0.1"));
  EXPECT_EQ(lo.index, -1);
}

TEST(network_adapter, adapter_with_two_addresses_gives_two_records_of_one_interface) {
  const auto records = detail::build_adapter_list(std::vector<system_adapter>{
      make_adapter("eth1", {{"10.0.0.5", "255.0.0.0"}, {"172.16.4.9", "255.255.0.0"}}, 7)});
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].address, "10.0.0.5");
  EXPECT_EQ(records[1].address, "172.16.4.9");
  EXPECT_EQ(records[1].broadcast, "172.16.255.255");
  // Both records repeat the interface's name, hardware address and index, so an index alone does
  // not identify a record.
  for (int i : {0, 1}) {
    EXPECT_EQ(records[i].adapter_name, "eth1");
    EXPECT_EQ(records[i].mac, "0:1b:21:3a:4f:e\n");
    EXPECT_EQ(records[i].index, 7);
  }
}

TEST(network_adapter, interface_holding_loopback_address_replaces_the_loopback_record) {
  const auto records =
      detail::build_adapter_list(std::vector<system_adapter>{make_adapter("lo", {{"127.0.0.1", "255.0.0.0"}})});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].adapter_name, "lo");
}

TEST(network_adapter, failed_query_leaves_only_the_loopback_record_and_logs) {
  test::log_capture log;
  // An empty optional stands for a query that failed; the list still holds loopback, so callers
  // have one usable address.
  const auto records = detail::build_adapter_list(std::nullopt);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].address, "127.0.0.1");
  EXPECT_EQ(log.count(ERROR, "Socket::Adapters Error - GetAdaptersInfo() Failed - Could not get Network Inferfaces "
                             "Informations"),
            1);
}

TEST(network_adapter, default_skips_invalid_addresses_and_prefers_a_real_interface) {
  Socket::Adapter zero("0.0.0.0", "255.255.255.0", "down", "");
  Socket::Adapter lo("127.0.0.1", "255.255.255.255", "localhost", "");
  Socket::Adapter real("192.168.3.4", "255.255.255.0", "eth0", "");
  Socket::Adapter out;
  ASSERT_TRUE(detail::pick_default_adapter({zero, lo}, out));
  EXPECT_EQ(out.address, "127.0.0.1");
  // The real interface wins although loopback comes before it in the list; loopback is only the
  // fallback. When no address is valid, the result is false, as for an empty list.
  ASSERT_TRUE(detail::pick_default_adapter({zero, lo, real}, out));
  EXPECT_EQ(out.address, "192.168.3.4");
  EXPECT_FALSE(detail::pick_default_adapter({zero}, out));
  EXPECT_FALSE(detail::pick_default_adapter({}, out));
}

// The interface's hardware address as the kernel lists it, in the record's form.
std::string mac_from_sysfs(const std::string& interface_name) {
  std::ifstream in("/sys/class/net/" + interface_name + "/address");
  std::string text;
  in >> text;
  std::vector<unsigned char> bytes;
  // The text has two hex digits and a colon per byte, hence the step of three: 17 characters give
  // i = 0, 3, ... 15, six bytes. Writing the bound as i + 1 < size() also keeps empty text out of
  // the loop without unsigned wraparound.
  for (std::size_t i = 0; i + 1 < text.size(); i += 3)
    bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  // A missing or short address is padded with zeros; without this, empty text would format as a
  // bare newline instead of six zero fields.
  if (bytes.size() < 6) bytes.resize(6, 0);
  return detail::format_mac(bytes);
}

// Calls to manager() within one test reach the same instance. A pointer from it must not be kept
// past TearDown, which destroys the object.
class network_adapter_manager_test : public ::testing::Test {
 protected:
  void TearDown() override { singleton<network_adapter_manager>::destroy_instance(); }
  network_adapter_manager* manager() { return singleton<network_adapter_manager>::get_instance(); }
};

TEST_F(network_adapter_manager_test, machine_list_ends_with_a_consistent_loopback_record) {
  const auto adapters = manager()->get_adapters();
  ASSERT_FALSE(adapters.empty());
  EXPECT_EQ(manager()->get_adapter_count(), static_cast<int>(adapters.size()));
  EXPECT_EQ(adapters.back().address, "127.0.0.1");
  for (const Socket::Adapter& a : adapters) {
    EXPECT_TRUE(is_valid_ip_address(a.address)) << a.address;
    EXPECT_EQ(a.broadcast, get_broadcast_address(a.address, a.mask)) << a.address;
    EXPECT_EQ(a.subnet, text_to_address(a.address) & text_to_address(a.mask)) << a.address;
  }
  // The last record is left out because an appended loopback record has index -1 and no hardware
  // address to compare.
  for (std::size_t i = 0; i + 1 < adapters.size(); ++i) {
    EXPECT_GT(adapters[i].index, 0) << adapters[i].adapter_name;
    EXPECT_EQ(adapters[i].mac, mac_from_sysfs(adapters[i].adapter_name));
  }
}

TEST_F(network_adapter_manager_test, lookups_by_position_and_subnet) {
  Socket::Adapter out;
  const int count = manager()->get_adapter_count();
  // Valid positions run from 0 to count - 1; both count and -1 are refused.
  EXPECT_TRUE(manager()->get_adapter(count - 1, out));
  EXPECT_EQ(out.address, "127.0.0.1");
  EXPECT_FALSE(manager()->get_adapter(count, out));
  EXPECT_FALSE(manager()->get_adapter(-1, out));

  // Cleared so that the address left by the lookup above cannot satisfy the next check.
  out = Socket::Adapter();
  EXPECT_TRUE(manager()->find_adapter_by_subnet(text_to_address("127.0.0.1"), out));
  EXPECT_EQ(out.address, "127.0.0.1");
  EXPECT_FALSE(manager()->find_adapter_by_subnet(0, out));
  EXPECT_FALSE(manager()->find_adapter_by_subnet(text_to_address("203.0.113.0") | 1u, out));
}

TEST_F(network_adapter_manager_test, default_adapter_exists_and_refresh_keeps_the_list) {
  Socket::Adapter out;
  ASSERT_TRUE(manager()->get_default_adapter(out));
  EXPECT_TRUE(is_valid_ip_address(out.address));
  // Only the counts are compared, and the test relies on no interface appearing or vanishing
  // between them.
  const int before = manager()->get_adapter_count();
  manager()->refresh();
  EXPECT_EQ(manager()->get_adapter_count(), before);
}

// A copy of the program that a test starts takes the adapter its
// VARELO_TEST_DEFAULT_ADAPTER names (loopback) where it would take the
// machine's network card: its sync never leaves the machine. A name that is
// no adapter's changes nothing.
TEST_F(network_adapter_manager_test, the_default_adapter_is_the_one_the_test_variable_names) {
  // Swaps in a query reporting one card and loopback, and keeps the previous one. The destructor
  // puts it back even when an ASSERT leaves the test early.
  struct machine_query {
    detail::system_query before = detail::set_system_query([] {
      return std::optional<std::vector<system_adapter>>(std::vector<system_adapter>{
          make_adapter("eth0", {{"192.168.3.4", "255.255.255.0"}}), make_adapter("lo", {{"127.0.0.1", "255.0.0.0"}}, 1)});
    });
    ~machine_query() { detail::set_system_query(before); }
  } card_and_loopback;
  // Has the manager rebuild its list from the substituted query before any row is tried.
  manager()->refresh();
  struct row {
    std::optional<std::string> named;
    const char* taken;
  };
  for (const row& r : {row{std::nullopt, "192.168.3.4"}, row{"", "192.168.3.4"}, row{"127.0.0.1", "127.0.0.1"},
                       row{"10.9.9.9", "192.168.3.4"}}) {
    // The variable changes per row with no refresh between rows, so the choice has to follow its
    // current value when the default is asked for.
    test::scoped_environment chosen("VARELO_TEST_DEFAULT_ADAPTER", r.named);
    Socket::Adapter out;
    ASSERT_TRUE(manager()->get_default_adapter(out));
    EXPECT_EQ(out.address, r.taken) << r.named.value_or("(unset)");
  }
}

}  // namespace
}  // namespace oxel::socket
