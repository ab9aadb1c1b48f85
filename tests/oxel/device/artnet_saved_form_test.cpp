// The Art-Net node's monitored universes and its section of the project's
// I/O file, with the fixture manager inside it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "oxel/io/artnet.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::io {
namespace {

// One node serves all the rows, so a refused expression must also replace what the row before it
// set: after "1, 3, 7-9" has given five universes, "5-3" has to leave "all" and an empty set.
TEST(artnet_universe_filter, expressions_give_their_universes_or_every_universe) {
  struct row {
    const char* text;
    std::string expression;
    std::set<int> universes;
    // Null means that no WARNING of whatever text may appear; otherwise exactly one is expected.
    const char* warning;  // the WARNING text, or null
  };
  // An empty set goes with the expression "all". Where a value is too large, its place matters:
  // "40000" alone leaves nothing and falls back to "all", while "1,40000,2" keeps its expression
  // and the 1 read before the bad value, but not the 2 after it. A blank item counts as 0, and so
  // does the missing start of "-5", which therefore gives 0 to 5.
  const row rows[] = {
      {"all", "all", {}, nullptr},
      {"", "all", {}, nullptr},
      {"1;2", "all", {}, "Invalid Universe Expression : 1;2"},
      {"ALL", "all", {}, "Invalid Universe Expression : ALL"},
      {"1, 3, 7-9", "1, 3, 7-9", {1, 3, 7, 8, 9}, nullptr},
      {"5-3", "all", {}, "Invalid Universe Expression : 5-3"},
      {"40000", "all", {}, "Invalid Universe Value : 40000"},
      {"1,40000,2", "1,40000,2", {1}, "Invalid Universe Value : 40000"},
      {"-5", "-5", {0, 1, 2, 3, 4, 5}, nullptr},
      {"5-", "all", {}, "Invalid Universe Expression : 5-"},
      {"4, ,6", "4, ,6", {0, 4, 6}, nullptr},
      {"1-2-3", "all", {}, "Invalid Universe Expression : 1-2-3"},
  };
  artnet node;
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    test::log_capture log;
    node.set_universe_filter(r.text);
    EXPECT_EQ(node.get_universe_expression(), r.expression);
    EXPECT_EQ(node.get_monitored_universes(), r.universes);
    // The total is checked beside the text, so a second warning with another wording fails the row
    // too.
    EXPECT_EQ(log.count(WARNING), r.warning != nullptr ? 1 : 0);
    if (r.warning != nullptr) { EXPECT_EQ(log.count(WARNING, r.warning), 1); }
  }
  // The log line lists the universes after the ranges are spread out: 25-27 shows as 25, 26, 27.
  test::log_capture log;
  node.set_universe_filter("1, 3, 25-27");
  EXPECT_EQ(log.count(INFO, "Universes Monitored : 1, 3, 25, 26, 27"), 1);
  EXPECT_TRUE(node.is_universe_monitored(26));
  EXPECT_FALSE(node.is_universe_monitored(2));
}

TEST(artnet_universe_filter, an_artdmx_of_an_unmonitored_universe_is_counted_and_ignored) {
  artnet node;
  node.set_universe_filter("1,3");
  for (const int universe : {2, 3}) {
    // The header holds zero bytes, which would end a plain C string early; so the terminator is
    // added by hand and the literal is given its length of 6. Those six bytes are the opcode
    // 0x5000 with its low byte first, the protocol version 14 and two zeros.
    std::string datagram = std::string("Art-Net") + '\0' + std::string("\x00\x50\x00\x0e\x00\x00", 6);
    datagram += static_cast<char>(universe);
    // The high part of the universe is 0, then the data length follows with its high byte first:
    // 1, matching the single channel value of 200 added next.
    datagram += std::string("\x00\x00\x01", 3);
    datagram += static_cast<char>(200);
    node.analyze_packet(datagram, "127.0.0.2");
  }
  // The counter takes in both datagrams. The filter decides only whether the values are stored, so
  // a count that rises does not mean that a universe is monitored.
  EXPECT_EQ(node.get_received_packet_count(), 2u);
  EXPECT_EQ(node.get_received_value(2, 0), 0) << "ignored";
  EXPECT_EQ(node.get_received_value(3, 0), 200);
}

TEST(artnet_saved_form, the_settings_and_the_fixtures_are_written_and_read_back) {
  artnet written;
  written.set_server_enabled(true);
  written.set_always_receive(true);
  written.set_usb_mode(true);
  written.set_preview_universe(12);
  written.set_update_frequency(44);
  written.set_dmx_fill(255);
  written.set_universe_filter("1, 3");
  written.get_fixture_manager().create_fixture("blizzard", "Head");
  std::ostringstream out;
  written.write_xml(out);
  const std::string text = out.str();
  // Neighbouring fields are searched as one string, which pins their order and their line breaks
  // as well as their values.
  EXPECT_NE(text.find("<server> 1 </server>\n<ard> 1 </ard>\n<universe> 12 </universe>\n<adapter_id> 0 </adapter_id>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<universes_monitored>\n1, 3\n</universes_monitored>\n<usb_mode>\n1\n</usb_mode>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<dmx_fill> 255 </dmx_fill>\n"), std::string::npos) << "in decimal";
  // The search covers the whole text, fixtures included, so a new tag or name that merely contains
  // "port" would fail here.
  EXPECT_EQ(text.find("port"), std::string::npos) << "the port is not saved";

  artnet read;
  // The extra tag stands for whatever follows in the project's file. Reading must stop right
  // behind the node's own section, or the next reader would lose its opening tag.
  std::istringstream in(text + "<next>");
  read.read_xml(in);
  EXPECT_TRUE(read.is_server_enabled());
  EXPECT_TRUE(read.is_always_receive());
  EXPECT_EQ(read.get_preview_universe(), 12);
  // The period comes from an integer division: 1000 / 44 is 22 ms.
  EXPECT_EQ(read.get_send_period_ms(), 1000 / 44);
  EXPECT_EQ(read.get_universe_expression(), "1, 3");
  EXPECT_EQ(read.get_port(), artnet::default_port);
  EXPECT_EQ(read.get_adapter_id(), 0) << "no adapter: unbound";
  // The saved server flag is restored as a setting only; reading a project does not start the
  // node.
  EXPECT_FALSE(read.is_running());
  ASSERT_EQ(read.get_fixture_manager().fixtures.size(), 1u);
  EXPECT_EQ(read.get_fixture_manager().fixtures[0]->name, "Head");
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<next>");
}

TEST(artnet_saved_form, a_fill_that_is_a_blank_reads_back_and_another_section_is_left_alone) {
  // The fill here is the raw byte 32, itself a blank, with one blank on each side. A reader that
  // skips white space before a value would run past it into the closing tag.
  std::istringstream blank("<artnet> <dmx_fill>   </dmx_fill> <update_freq> 0 </update_freq> </artnet>");
  artnet node;
  node.read_xml(blank);
  std::ostringstream out;
  node.write_xml(out);
  EXPECT_NE(out.str().find("<dmx_fill> 32 </dmx_fill>"), std::string::npos) << "fill 32";
  // A frequency of 0 cannot be divided into a period; the node ends up with 33 ms.
  EXPECT_EQ(node.get_send_period_ms(), 33);

  // A section with another opening tag must leave the stream where it was, so that the module it
  // belongs to can still read the tag.
  std::istringstream other("<midi> </midi>");
  node.read_xml(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<midi>");
}

// Older projects hold the fill as one raw byte, newer ones in decimal with
// two digits at least; a one-character value is always the raw byte.
TEST(artnet_saved_form, the_fill_reads_in_both_forms_and_writes_in_decimal) {
  struct row {
    std::string value;  // between "<dmx_fill> " and " </dmx_fill>"
    int fill;           // read; -1: refused, the fill stays at 255
    const char* written;
  };
  // The length of the value picks the form: "7" is one byte and gives its code 55, while "07" is
  // decimal 7. That is why small fills are written with two digits, since a lone digit would read
  // back as another number. The zero byte is built with a count because a C string holding it
  // would be empty.
  const row rows[] = {
      {"\xff", 255, "255"},  {std::string(1, '\0'), 0, "00"}, {"\n", 10, "10"}, {"\t", 9, "09"},
      {"7", 55, "55"},        {"A", 65, "65"},                 {"255", 255, "255"}, {"00", 0, "00"},
      {"07", 7, "07"},        {"128", 128, "128"},             {"256", -1, "255"},  {"99999999", -1, "255"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.value));
    // Each row needs a new node: its fill starts at 255, which is the value a refused one must
    // leave in place.
    artnet node;
    test::log_capture log;
    std::istringstream in("<artnet> <dmx_fill> " + r.value + " </dmx_fill> <update_freq> 20 </update_freq> </artnet>");
    node.read_xml(in);
    EXPECT_EQ(node.get_dmx_fill(), r.fill < 0 ? 255 : r.fill);
    // A refused fill and an accepted 255 look the same in the node, so only the warning tells them
    // apart.
    EXPECT_EQ(log.count(WARNING, "DMX fill "), r.fill < 0 ? 1 : 0);
    EXPECT_EQ(node.get_send_period_ms(), 50) << "reading goes on after the fill";
    std::ostringstream out;
    node.write_xml(out);
    EXPECT_NE(out.str().find(std::string("<dmx_fill> ") + r.written + " </dmx_fill>\n"), std::string::npos) << out.str();
  }
}

// A wrong closing tag or a word in a number's place is logged once, and the
// fields after it are still read.
TEST(artnet_saved_form, a_damaged_field_is_logged_and_reading_goes_on) {
  // The damage takes three shapes: a closing tag of another field, a word instead of a number, and
  // a closing tag that names no field of its own.
  const struct {
    std::string damaged;
    std::string found;
  } rows[] = {
      {"<server> 1 </ard>", "has \"</ard>\" where </server>"},
      {"<server> one </server>", "has \"one\" where </server>"},
      {"<update_freq> 20 </freq>", "has \"</freq>\" where </update_freq>"},
  };
  for (const auto& [damaged, found] : rows) {
    SCOPED_TRACE(damaged);
    artnet node;
    test::log_capture log;
    // Intact fields follow the damaged one, and a foreign tag follows the section. Together they
    // show that the reader finds its place again at once and also still stops at the right end.
    std::istringstream in("<artnet> " + damaged + " <universe> 9 </universe> <usb_mode>\n1\n</usb_mode> </artnet> <next>");
    node.read_xml(in);
    EXPECT_EQ(log.count(WARNING, "Art-Net settings <artnet>: the saved record " + found + " belongs; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    // One damaged field must not make the fields after it complain as well, so the total is held
    // to one.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    EXPECT_EQ(node.get_preview_universe(), 9);
    std::ostringstream out;
    node.write_xml(out);
    EXPECT_NE(out.str().find("<usb_mode>\n1\n</usb_mode>"), std::string::npos);
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<next>");
  }
}

TEST(artnet_saved_form, the_io_file_holds_the_nodes_section_with_its_fixtures) {
  artnet node;
  node.get_fixture_manager().create_fixture("zap_yoke", "Yoke");
  io_module_interface host;
  // The node is declared before the host and so is destroyed after it; the host was handed its
  // address.
  host.register_module(3000, &node);
  std::ostringstream out;
  host.write_xml(out);
  // The host wraps the module in a tag of its own, and the node's section with its fixtures sits
  // inside that.
  EXPECT_NE(out.str().find("<Art-Net>\n<artnet>\n"), std::string::npos) << out.str();

  artnet loaded;
  io_module_interface reader;
  // The second node is empty and is registered under the same number as the first, so the one
  // fixture found below can only have come from the text.
  reader.register_module(3000, &loaded);
  std::istringstream in(out.str());
  reader.read_xml(in);
  ASSERT_EQ(loaded.get_fixture_manager().fixtures.size(), 1u);
  EXPECT_EQ(loaded.get_fixture_manager().fixtures[0]->get_type_string(), "zap_yoke");
  EXPECT_EQ(loaded.get_fixture_manager().fixtures[0]->name, "Yoke");
}

}  // namespace
}  // namespace oxel::io
