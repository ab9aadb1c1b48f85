/*
 * Checks, against fixed inputs, how dotted text becomes a number and back, how a broadcast address
 * follows from a mask, and what host_info reports for a host. Two address tests of different
 * strictness are covered, so a text may pass one and fail the other. The localhost case needs the
 * machine to resolve that name to 127.0.0.1.
 */
#include "oxel/socket/address.h"

#include <gtest/gtest.h>

#include "oxel/socket/host_info.h"
#include "tests/oxel/socket/loopback.h"

namespace oxel::socket {
namespace {

TEST(address_text, folds_fields_first_most_significant) {
  EXPECT_EQ(text_to_address("10.0.0.1"), 167772161u);
  EXPECT_EQ(text_to_address("192.168.1.10"), 0xC0A8010Au);
  // Each field shifts the earlier ones up by eight bits, and missing fields are not filled in: 1 *
  // 256 + 2 = 258.
  EXPECT_EQ(text_to_address("1.2"), 258u);
  EXPECT_EQ(text_to_address(""), 0u);
  EXPECT_EQ(text_to_address("7"), 7u);
  EXPECT_EQ(text_to_address("a.1"), 1u);  // a non-numeric field counts as 0
}

TEST(address_text, number_to_text_and_back) {
  EXPECT_EQ(address_to_text(2130706433u), "127.0.0.1");
  EXPECT_EQ(address_to_text(0u), "0.0.0.0");
  EXPECT_EQ(address_to_text(0xFFFFFFFFu), "255.255.255.255");
  for (const char* text : {"10.20.30.40", "192.168.0.255", "1.0.0.0"})
    EXPECT_EQ(address_to_text(text_to_address(text)), text);
}

TEST(address_text, broadcast_sets_every_bit_outside_the_mask) {
  EXPECT_EQ(get_broadcast_address("192.168.1.10", "255.255.255.0"), "192.168.1.255");
  // A full mask leaves no bit to set, so the broadcast is the address itself.
  EXPECT_EQ(get_broadcast_address("127.0.0.1", "255.255.255.255"), "127.0.0.1");
  EXPECT_EQ(get_broadcast_address("10.1.2.3", "255.0.0.0"), "10.255.255.255");
}

TEST(address_text, dotted_numeric_test_counts_dots_without_range_check) {
  struct row {
    const char* text;
    bool expected;
  };
  for (const row& r : {row{"", false}, row{"10.0.0", false}, row{"10.0.0.1.5", false}, row{"host.local", false},
                       row{"1.2.3.4", true}, row{"999.1.1.1", true}, row{"1..2.3", true}, row{"1.2.3.-4", false}})
    EXPECT_EQ(is_ip_address(r.text), r.expected) << r.text;
}

TEST(address_text, valid_address_needs_four_decimal_fields_up_to_255) {
  struct row {
    const char* text;
    bool expected;
  };
  for (const row& r : {row{"192.168.0.10", true}, row{"010.001.000.001", true}, row{"255.255.255.255", true},
                       row{"0.0.0.0", false}, row{"256.1.1.1", false}, row{"1.2.3", false}, row{"1.2.3.x", false},
                       row{"1..2.3", false}, row{"", false}, row{"1.2.3.4.", false}, row{".1.2.3", false},
                       row{"1.2.3.4.5", false}, row{"99999999999.1.1.1", false}, row{" 1.2.3.4", false}})
    EXPECT_EQ(is_valid_ip_address(r.text), r.expected) << r.text;
}

TEST(host_info, dotted_address_is_taken_as_it_is) {
  host_info info("192.168.0.7");
  EXPECT_EQ(info.get_address(), "192.168.0.7");
  // No mask is given, yet the last field becomes 255, as under 255.255.255.0.
  EXPECT_EQ(info.get_broadcast(), "192.168.0.255");
  EXPECT_EQ(info.get_host_number(), 7);
  EXPECT_EQ(info.get_log_channel(), "network.host_info");
}

TEST(host_info, local_host_name_resolves_to_loopback) {
  host_info info("localhost");
  EXPECT_EQ(info.get_address(), "127.0.0.1");
  EXPECT_EQ(info.get_broadcast(), "127.0.0.255");
  EXPECT_EQ(info.get_host_number(), 1);
}

TEST(host_info, unresolvable_name_gives_minus_one) {
  host_info info(oxel::test::unresolvable_host_name());
  // A failed lookup yields the text "-1" here, not an empty string, while the broadcast is empty.
  EXPECT_EQ(info.get_address(), "-1");
  EXPECT_EQ(info.get_broadcast(), "");
  EXPECT_EQ(info.get_host_number(), -1);
}

}  // namespace
}  // namespace oxel::socket
