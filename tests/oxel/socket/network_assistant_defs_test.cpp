// The network assistant's message text: layout, round trips and bad input.
#include "oxel/socket/network_assistant_defs.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/log_capture.h"

namespace {

using oxel::socket::build_network_assistant_message;
using oxel::socket::network_assistant_marker;
using oxel::socket::parse_network_assistant_message;

TEST(network_assistant_message, layout_without_value_or_block) {
  const std::string marker(network_assistant_marker);
  EXPECT_EQ(build_network_assistant_message(1, "", ""),
            marker + "\n<version/> 1 0\n<command>\n<type>\n1\n</type>\n\n</command>\n" + marker);
  const std::string reply = build_network_assistant_message(2, "varelo_drevan_x64", "");
  EXPECT_NE(reply.find("<value>\nvarelo_drevan_x64\n</value>\n"), std::string::npos);
  EXPECT_EQ(reply.find("<bin>"), std::string::npos);
}

TEST(network_assistant_message, values_and_blocks_round_trip) {
  struct row {
    int type;
    std::string value;
    std::string data;
  };
  const row rows[] = {
      {7, "", ""},
      {2, "first line\nsecond line\n  third", ""},
      {5, "v", std::string("a\0b\n</bin>\n\0", 12)},
      {-3, "", std::string(1, '\0')},
  };
  for (const row& r : rows) {
    int type = -1;
    std::string value;
    std::string data;
    ASSERT_TRUE(parse_network_assistant_message(build_network_assistant_message(r.type, r.value, r.data), type,
                                                value, data));
    EXPECT_EQ(type, r.type);
    EXPECT_EQ(value, r.value);
    EXPECT_EQ(data, r.data);
  }
}

TEST(network_assistant_message, foreign_text_and_bad_blocks_are_refused) {
  const std::string marker(network_assistant_marker);
  oxel::test::log_capture log;
  int type = -1;
  std::string value = "kept";
  std::string data;
  // No marker, empty text, a type outside any command: false, nothing logged.
  EXPECT_FALSE(parse_network_assistant_message("hello <command> <type> 7 </type> </command>", type, value, data));
  EXPECT_FALSE(parse_network_assistant_message("", type, value, data));
  EXPECT_FALSE(parse_network_assistant_message(marker + " <type> 7 </type> " + marker, type, value, data));
  EXPECT_EQ(type, -1);
  EXPECT_EQ(value, "kept");
  EXPECT_TRUE(log.messages().empty());

  // A block announcing more bytes than the datagram holds drops the message.
  const std::string huge =
      marker + "\n<version/> 1 0\n<command>\n<type>\n7\n</type>\n<bin>\n18446744073709551615\nabc\n</bin>\n</command>\n" +
      marker;
  EXPECT_FALSE(parse_network_assistant_message(huge, type, value, data));
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(log.count(oxel::ERROR, "data block"), 1);

  // A datagram that ends right after the block's length (even a length of 0)
  // is refused with a log line, not an exception.
  for (const std::string length : {"0", "3", "0 "}) {
    const std::string cut = marker + "\n<command>\n<bin>\n" + length;
    bool parsed = true;
    EXPECT_NO_THROW(parsed = parse_network_assistant_message(cut, type, value, data)) << length;
    EXPECT_FALSE(parsed) << length;
  }
  EXPECT_EQ(log.count(oxel::ERROR, "ends before its data block"), 3);

  // Other versions are accepted.
  std::string other = build_network_assistant_message(7, "", "");
  other.replace(other.find("1 0"), 3, "3 9");
  EXPECT_TRUE(parse_network_assistant_message(other, type, value, data));
  EXPECT_EQ(type, 7);
}

}  // namespace
