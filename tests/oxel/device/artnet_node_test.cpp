// The Art-Net node: the packets it builds, what a received datagram changes,
// the send tick, and the node on the loopback interface (listed as
// 127.0.0.1/8) with peers at its broadcast address and at 127.0.0.2.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/io/artnet.h"
#include "oxel/io/dmx/dmx_value.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_internal.h"
#include "oxel/socket/network_adapter_manager.h"
#include "tests/oxel/device/artnet_controller.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/cout_capture.h"
#include "tests/support/free_ports.h"

namespace oxel::io {
namespace {

using bytes = std::vector<unsigned char>;

bytes as_bytes(const std::vector<char>& packet) { return bytes(packet.begin(), packet.end()); }

std::string dmx_datagram(int universe, const bytes& data, int declared_length = -1, char eighth = 0) {
  std::string d("Art-Net", 7);
  d.push_back(eighth);
  d += std::string{'\x00', '\x50', '\x00', '\x0e', '\x00', '\x00'};
  d.push_back(static_cast<char>(universe & 0xFF));
  d.push_back(static_cast<char>(universe >> 8 & 0xFF));
  const int length = declared_length < 0 ? static_cast<int>(data.size()) : declared_length;
  d.push_back(static_cast<char>(length >> 8 & 0xFF));
  d.push_back(static_cast<char>(length & 0xFF));
  d.append(data.begin(), data.end());
  return d;
}

std::string poll_datagram(int talk_to_me) {
  std::string d("Art-Net\0", 8);
  d += std::string{'\x00', '\x20', '\x00', '\x0e'};
  d.push_back(static_cast<char>(talk_to_me));
  d.push_back('\0');
  return d;
}

mapping::mapping_manager& manager() { return *singleton<mapping::mapping_manager>::get_instance(); }

// A mapping of the node onto some item; returns its id.
std::int32_t map_channel(int universe, int channel, int depth) {
  mapping::mapping_data m;
  m.external_device_type = "Art-Net";
  m.local_event.id = 4242;
  m.external_event = artnet::describe_external_event();
  dynamic_cast<auto_parameter_int&>(*m.external_event.parameters.at(0)).value = universe;
  dynamic_cast<auto_parameter_int&>(*m.external_event.parameters.at(1)).value = channel;
  dynamic_cast<auto_parameter_selection&>(*m.external_event.parameters.at(2)).value = depth;
  return manager().add_mapping(std::move(m));
}

class artnet_receiving : public ::testing::Test {
 protected:
  void SetUp() override {
    manager().remove_all_mappings();
    manager().take_matched_mappings();
  }
  void TearDown() override { manager().remove_all_mappings(); }
};

TEST(artnet_packets, are_built_byte_for_byte) {
  bytes poll = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0x00, 0x0E, 0x01, 0x00};
  EXPECT_EQ(as_bytes(artnet::build_poll()), poll);

  // The protocol's current length; a node that uses no universe offers
  // universe 0 as one port both ways, bound as the first of its replies.
  bytes reply(239, 0);
  std::memcpy(reply.data(), "Art-Net", 7);
  reply[9] = 0x21;
  reply[10] = 10, reply[11] = 0, reply[12] = 0, reply[13] = 5;
  reply[14] = 0x36, reply[15] = 0x19, reply[17] = 0x01, reply[20] = 0x0A, reply[21] = 0x10;
  reply[24] = 0x54, reply[25] = 0x58;
  std::memcpy(reply.data() + 26, "Tavix - Varelo", 14);
  std::memcpy(reply.data() + 44, "Tavix - Varelo Show Media Server ", 33);
  reply[173] = 1, reply[174] = 0xC5;  // NumPorts, PortTypes: output and input, Art-Net
  reply[178] = 0x80, reply[182] = 0x80;  // GoodInput, GoodOutput: data flowing
  reply[200] = 2, reply[211] = 1;  // Style: media server; BindIndex
  const std::vector<std::vector<char>> replies = artnet::build_poll_replies("10.0.0.5", {{0, true, true}});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(as_bytes(replies.front()), reply);

  bytes channels(512);
  for (int i = 0; i < 512; ++i) channels[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 7);
  const bytes dmx = as_bytes(artnet::build_dmx(300, channels.data()));
  ASSERT_EQ(dmx.size(), 530u);
  EXPECT_EQ(bytes(dmx.begin(), dmx.begin() + 18),
            (bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0x00, 0x0E, 0, 0, 44, 1, 0x02, 0x00}));
  EXPECT_EQ(bytes(dmx.begin() + 18, dmx.end()), channels);
}

// A controller patches a port by the reply's NetSwitch and SubSwitch and the
// port's SwIn or SwOut: the ports of one reply share the upper eleven bits
// of their universes, four at most, and each reply binds the next index.
TEST(artnet_packets, poll_replies_group_the_ports_by_net_and_sub_net_four_at_most) {
  using port = artnet::offered_port;
  struct offered {
    int net, sub;
    std::vector<int> types, low_nibbles, good_in, good_out;
  };
  struct port_case {
    const char* what;
    std::vector<port> ports;
    std::vector<offered> replies;
  };
  const port_case cases[] = {
      {"one group and one alone",
       {{17, true, false}, {0, true, false}, {2, true, false}, {1, true, false}},
       {{0, 0, {0x85, 0x85, 0x85}, {0, 1, 2}, {0, 0, 0}, {0x80, 0x80, 0x80}},
        {0, 1, {0x85}, {1}, {0}, {0x80}}}},
      {"five of one sub-net",
       {{16, true, false}, {17, false, true}, {18, true, true}, {19, true, false}, {31, true, false}},
       {{0, 1, {0x85, 0x45, 0xC5, 0x85}, {0, 1, 2, 3}, {0, 0x80, 0x80, 0}, {0x80, 0, 0x80, 0x80}},
        {0, 1, {0x85}, {15}, {0}, {0x80}}}},
      {"the top of the fifteen bits", {{300, true, false}, {32767, false, true}},
       {{1, 2, {0x85}, {12}, {0}, {0x80}}, {127, 15, {0x45}, {15}, {0x80}, {0}}}},
  };
  for (const port_case& c : cases) {
    const std::vector<std::vector<char>> replies = artnet::build_poll_replies("10.0.0.5", c.ports);
    ASSERT_EQ(replies.size(), c.replies.size()) << c.what;
    for (std::size_t r = 0; r < replies.size(); ++r) {
      const bytes got = as_bytes(replies[r]);
      const offered& want = c.replies[r];
      const std::string where = std::string(c.what) + ", reply " + std::to_string(r);
      ASSERT_EQ(got.size(), 239u) << where;
      EXPECT_EQ(got[18], want.net) << where;
      EXPECT_EQ(got[19], want.sub) << where;
      EXPECT_EQ(got[172] << 8 | got[173], static_cast<int>(want.types.size())) << where;
      EXPECT_EQ(got[211], r + 1) << where << ": BindIndex";
      for (std::size_t i = 0; i < 4; ++i) {
        const bool used = i < want.types.size();
        EXPECT_EQ(got[174 + i], used ? want.types[i] : 0) << where << ", PortTypes " << i;
        EXPECT_EQ(got[178 + i], used ? want.good_in[i] : 0) << where << ", GoodInput " << i;
        EXPECT_EQ(got[182 + i], used ? want.good_out[i] : 0) << where << ", GoodOutput " << i;
        EXPECT_EQ(got[186 + i], used ? want.low_nibbles[i] : 0) << where << ", SwIn " << i;
        EXPECT_EQ(got[190 + i], used ? want.low_nibbles[i] : 0) << where << ", SwOut " << i;
      }
      // The fields every reply keeps: the node's address and names, its style.
      EXPECT_EQ(bytes(got.begin() + 10, got.begin() + 14), (bytes{10, 0, 0, 5})) << where;
      EXPECT_EQ(std::string(got.begin() + 26, got.begin() + 40), "Tavix - Varelo") << where;
      EXPECT_EQ(got[200], 2) << where;
    }
  }
}

TEST(artnet_packets, control_values_are_scaled_clamped_and_inverted) {
  struct row {
    int depth;
    double value, min, max;
    bool inverted;
    int channel, fine;
    int coarse_byte, fine_byte;  // -1: untouched
  };
  const row rows[] = {
      {1, 50, 0, 100, false, 3, 0, 127, -1},      {1, 50, 0, 100, true, 3, 0, 128, -1},
      {1, 150, 0, 100, false, 3, 0, 255, -1},     {1, -5, 0, 100, true, 3, 0, 255, -1},
      {1, 7, 7, 7, false, 3, 0, 0, -1},           {2, 0.5, 0, 1, false, 3, 9, 127, 255},
      {2, 1, 0, 1, true, 3, 9, 0, 0},             {1, 50, 0, 100, false, 512, 0, -1, -1},
      {2, 0.5, 0, 1, false, 3, 512, -1, -1},      {3, 0.5, 0, 1, false, 3, 9, -1, -1},
  };
  for (const row& r : rows) {
    bytes window(512, 0xAA);
    dmx::dmx_value v;
    v.channel_depth = r.depth, v.value = r.value, v.min_value = r.min, v.max_value = r.max;
    v.is_inverted = r.inverted, v.dmx_channel = r.channel, v.dmx_channel_fine = r.fine;
    dmx::write_control_value(v, window.data());
    const std::string where = "depth " + std::to_string(r.depth) + " value " + std::to_string(r.value);
    EXPECT_EQ(window[3], r.coarse_byte < 0 ? 0xAA : r.coarse_byte) << where;
    EXPECT_EQ(window[9], r.fine_byte < 0 ? 0xAA : r.fine_byte) << where;
    int touched = 0;
    for (unsigned char b : window) touched += b != 0xAA;
    EXPECT_LE(touched, r.depth == 2 ? 2 : 1) << where;
  }
}

TEST_F(artnet_receiving, changed_channels_reach_the_values_and_the_mappings_once) {
  artnet node;
  const std::int32_t first = map_channel(3, 1, 0);
  const std::int32_t second = map_channel(3, 2, 0);
  node.analyze_packet(dmx_datagram(3, {255, 10}), "127.0.0.2");
  EXPECT_EQ(node.get_received_value(3, 0), 255);
  EXPECT_EQ(node.get_received_value(3, 1), 10);
  EXPECT_EQ(node.get_received_value(3, 2), 0);
  EXPECT_TRUE(node.get_changed_flag(3, 1));
  EXPECT_FALSE(node.get_changed_flag(3, 2));
  auto matched = manager().take_matched_mappings();
  ASSERT_EQ(matched.size(), 2u);
  EXPECT_DOUBLE_EQ(matched[first], 1.0);
  EXPECT_DOUBLE_EQ(matched[second], 10 / 255.0);

  // The same values again: nothing fires; one changed channel fires alone.
  node.analyze_packet(dmx_datagram(3, {255, 10}), "127.0.0.2");
  EXPECT_TRUE(manager().take_matched_mappings().empty());
  node.analyze_packet(dmx_datagram(3, {255, 11}), "127.0.0.2");
  matched = manager().take_matched_mappings();
  EXPECT_EQ(matched.size(), 1u);
  EXPECT_EQ(matched.count(second), 1u);

  // A buffer reset makes the same values count as new.
  node.reset_buffers();
  EXPECT_EQ(node.get_received_value(3, 0), 0);
  node.analyze_packet(dmx_datagram(3, {255, 11}), "127.0.0.2");
  EXPECT_EQ(manager().take_matched_mappings().size(), 2u);
  EXPECT_EQ(node.get_received_value(3, 0), 255);
  EXPECT_EQ(node.get_received_value(-1, 0), 0);
  EXPECT_EQ(node.get_received_value(32767, 512), 0);
}

// A reset clears what packets and send ticks wrote, whatever universes they
// were in, and a fill changed since the last reset reaches every universe.
TEST_F(artnet_receiving, a_reset_clears_every_written_universe_and_the_send_buffer) {
  artnet node;
  const int universes[] = {0, 5, 4096, 32767};
  for (const int u : universes) node.analyze_packet(dmx_datagram(u, bytes(512, static_cast<unsigned char>(u % 200 + 1))), "127.0.0.2");
  node.set_server_enabled(true);
  dmx::dmx_value v;
  v.value = 0, v.max_value = 100, v.dmx_channel = 7;
  node.queue_dmx_write(9, v);
  node.update();
  ASSERT_EQ(node.get_sent_value(9, 7), 0);
  node.reset_buffers();
  for (const int u : universes) {
    SCOPED_TRACE(u);
    for (const int c : {0, 255, 511}) {
      EXPECT_EQ(node.get_received_value(u, c), 0);
      EXPECT_FALSE(node.get_changed_flag(u, c));
    }
  }
  EXPECT_EQ(node.get_sent_value(9, 7), 255) << "the send buffer holds the fill again";
  // The same values after the reset are new again.
  node.analyze_packet(dmx_datagram(4096, bytes(512, 4096 % 200 + 1)), "127.0.0.2");
  EXPECT_TRUE(node.get_changed_flag(4096, 511));
  EXPECT_EQ(node.get_received_value(4096, 511), 4096 % 200 + 1);

  node.set_dmx_fill(17);
  node.reset_buffers();
  for (const int u : {0, 9, 20000, 32767}) EXPECT_EQ(node.get_sent_value(u, 100), 17) << u;
}

TEST_F(artnet_receiving, unusable_datagrams_change_nothing) {
  struct row {
    const char* what;
    std::string datagram;
    bool counted;  // as a received ArtDmx packet
  };
  const row rows[] = {
      {"universe above 32767", dmx_datagram(0x8000 | 5, {9, 9}), true},
      {"length 0", dmx_datagram(5, {}), true},
      {"length 513", dmx_datagram(5, bytes(513, 9)), true},
      {"cut data", dmx_datagram(5, bytes(100, 9), 512), true},
      {"cut header", dmx_datagram(5, {9, 9}).substr(0, 15), true},
      {"under 10 bytes", dmx_datagram(5, {9, 9}).substr(0, 9), false},
      {"foreign id", "Art-Nat" + dmx_datagram(5, {9, 9}).substr(7), false},
  };
  artnet node;
  map_channel(5, 1, 0);
  for (const row& r : rows) {
    const std::uint64_t before = node.get_received_packet_count();
    node.analyze_packet(r.datagram, "127.0.0.2");
    EXPECT_EQ(node.get_received_packet_count() - before, r.counted ? 1u : 0u) << r.what;
    EXPECT_EQ(node.get_received_value(5, 0), 0) << r.what;
    EXPECT_FALSE(node.get_changed_flag(5, 0)) << r.what;
    EXPECT_TRUE(manager().take_matched_mappings().empty()) << r.what;
  }
  node.analyze_packet(dmx_datagram(5, {9}, -1, 'X'), "127.0.0.2");
  EXPECT_EQ(node.get_received_value(5, 0), 9) << "the eighth id byte is not examined";
}

TEST_F(artnet_receiving, the_console_log_names_foreign_and_short_packets) {
  artnet node;
  {
    test::cout_capture quiet;
    node.analyze_packet("Not-Art-Net packet", "127.0.0.2");
    EXPECT_EQ(quiet.text(), "");
  }
  node.set_console_log(true);
  test::cout_capture out;
  node.analyze_packet("Not-Art-Net packet", "127.0.0.2");
  EXPECT_NE(out.text().find("Art-Net: Art-Net Error - This packet is not a Art-Net packet: \nNot-Art"),
            std::string::npos)
      << out.text();
  node.analyze_packet(poll_datagram(1).substr(0, 12), "127.0.0.2");
  EXPECT_EQ(out.text().find("ArtPollReply"), std::string::npos) << "a poll without TalkToMe is not answered";
  node.analyze_packet(dmx_datagram(7, {1, 2}), "127.0.0.2");
  EXPECT_NE(out.text().find("ArtNet DMX message: Version: 14\tSequence: 0\tPhysical: 0\tUniverse: 7\tLength: 2"),
            std::string::npos)
      << out.text();
}

TEST(artnet_events, the_matcher_fires_on_changed_channels_of_its_universe_only) {
  struct row {
    const char* what;
    int universe, channel, depth;
    bytes data, seen;
    bool fires;
    double value;
  };
  const row rows[] = {
      {"8 bits 0 to 255", 3, 1, 0, {255}, {0}, true, 1.0},
      {"8 bits repeated", 3, 1, 0, {255}, {255}, false, 0},
      {"other universe", 4, 1, 0, {255}, {0}, false, 0},
      {"channel 0", 3, 0, 0, {255}, {0}, false, 0},
      {"past the length", 3, 3, 0, {1, 2}, {0, 0}, false, 0},
      {"16 bits fine changed", 3, 1, 1, {1, 2}, {1, 0}, true, 258 / 65535.0},
      {"16 bits unchanged", 3, 1, 1, {1, 2}, {1, 2}, false, 0},
      {"16 bits on the last channel", 3, 512, 1, bytes(512, 7), bytes(512, 0), false, 0},
      {"8 bits on the last channel", 3, 512, 0, bytes(512, 7), bytes(512, 0), true, 7 / 255.0},
      {"unknown depth", 3, 1, 5, {255}, {0}, false, 0},
  };
  artnet node;
  for (const row& r : rows) {
    mapping::external_event_data e = node.get_default_external_event();
    dynamic_cast<auto_parameter_int&>(*e.parameters.at(0)).value = 3;
    dynamic_cast<auto_parameter_int&>(*e.parameters.at(1)).value = r.channel;
    dynamic_cast<auto_parameter_selection&>(*e.parameters.at(2)).value = r.depth;
    const bool fired = artnet::match_dmx_event(e, r.universe, r.data.data(), static_cast<int>(r.data.size()),
                                                r.seen.data());
    EXPECT_EQ(fired, r.fires) << r.what;
    if (r.fires) { EXPECT_DOUBLE_EQ(e.value, r.value) << r.what; }
  }
  mapping::external_event_data bare;
  EXPECT_FALSE(artnet::match_dmx_event(bare, 0, rows[0].data.data(), 1, rows[0].seen.data()));
}

TEST(artnet_events, template_and_older_tags) {
  artnet node;
  EXPECT_EQ(node.get_name(), "Art-Net");
  const mapping::external_event_data t = node.get_default_external_event();
  EXPECT_EQ(t.get_tag_text(), "Universe=0, Channel=1, Depth=8 bits");
  EXPECT_EQ(t.min_value, 0.0);
  EXPECT_EQ(t.max_value, 1.0);
  EXPECT_EQ(t.rescale_max, 1.0);
  const auto& universe = dynamic_cast<const auto_parameter_int&>(*t.parameters.at(0));
  const auto& channel = dynamic_cast<const auto_parameter_int&>(*t.parameters.at(1));
  EXPECT_EQ(universe.max_value, 511);
  EXPECT_EQ(channel.min_value, 1);
  EXPECT_EQ(channel.max_value, 512);

  mapping::external_event_data older;
  older.tags = {{"UNI", "2"}, {"CHAN", "10"}};
  node.convert_legacy_tags(older);
  EXPECT_EQ(older.get_tag_text(), "Universe=2, Channel=10, Depth=8 bits");
  mapping::external_event_data bare;
  node.convert_legacy_tags(bare);
  EXPECT_EQ(bare.get_tag_text(), "Universe=0, Channel=0, Depth=8 bits");
}

TEST(artnet_send_tick, period_follows_the_frequency) {
  artnet node;
  const std::pair<unsigned, std::int64_t> rows[] = {{30, 33}, {0, 33}, {1, 1000}, {1000, 1}, {1001, 0}, {40, 25}};
  for (const auto& [frequency, period] : rows) {
    node.set_update_frequency(frequency);
    EXPECT_EQ(node.get_send_period_ms(), period) << frequency;
  }
}

// Each send tick starts from the fill: what a tick wrote and the next one does
// not write again goes back to the fill, also where a fixture's window ran
// into the next universe, and a changed fill reaches every universe.
TEST(artnet_send_tick, a_universe_left_unwritten_goes_back_to_the_fill) {
  artnet node;
  node.set_server_enabled(true);
  node.set_update_frequency(1001);  // a tick at every update
  dmx::dmx_value v;
  v.value = 0, v.max_value = 100, v.dmx_channel = 7;
  node.queue_dmx_write(9, v);
  {
    std::lock_guard lock(node.get_fixture_lock());
    // Its window starts 500 channels into universe 3 and runs into universe 4.
    auto* fixture = node.get_fixture_manager().find_fixture(node.get_fixture_manager().create_fixture("barco_dml_1200", ""));
    ASSERT_NE(fixture, nullptr);
    fixture->set_universe(3, 1);
    fixture->set_dmx_channel_offset(500, 1);
  }
  node.update();
  ASSERT_EQ(node.get_sent_value(9, 7), 0);
  ASSERT_EQ(node.get_sent_value(3, 500), 128) << "the fixture's first channel";
  ASSERT_EQ(node.get_sent_value(4, 0), 64) << "its window reached into universe 4 (its mode channel)";

  {
    std::lock_guard lock(node.get_fixture_lock());
    node.get_fixture_manager().clear();
  }
  v.dmx_channel = 8;
  node.queue_dmx_write(10, v);
  node.update();
  EXPECT_EQ(node.get_sent_value(9, 7), 255) << "not written this tick";
  EXPECT_EQ(node.get_sent_value(3, 500), 255);
  EXPECT_EQ(node.get_sent_value(4, 0), 255);
  EXPECT_EQ(node.get_sent_value(10, 8), 0);

  node.set_dmx_fill(40);
  node.queue_dmx_write(10, v);
  node.update();
  for (const int u : {0, 9, 11, 32767}) EXPECT_EQ(node.get_sent_value(u, 300), 40) << u;
  EXPECT_EQ(node.get_sent_value(10, 8), 0);
  EXPECT_EQ(node.get_sent_value(10, 9), 40);
}

TEST(artnet_node, an_unbound_node_keeps_its_port_rule_and_runs_no_worker) {
  artnet node;
  EXPECT_FALSE(node.is_running());
  EXPECT_EQ(node.get_port(), 6454);
  for (const int port : {0, -1}) {
    node.start(0, port);
    EXPECT_EQ(node.get_port(), 6454);
    EXPECT_FALSE(node.is_running());
    EXPECT_TRUE(node.get_adapter().address.empty());
  }
  node.start(0, 6455);
  EXPECT_EQ(node.get_port(), 6455);
  EXPECT_TRUE(node.stop_thread());
}

// The loopback interface as the machine's only adapter, 127.0.0.1/8.
using test_controller::fake_adapter;

// Peers share the port with the node, which binds it on every address;
// a holder that does not share it keeps the node off the port.
test::raw_fd bind_udp(const char* address, int port, bool shared = true) {
  test::raw_fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
  const int on = shared ? 1 : 0;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = inet_addr(address);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return test::raw_fd();
  return fd;
}

// The next datagram within 5 s, empty when none came.
std::string next_datagram(int fd, int timeout_ms = 5000) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return {};
  char buffer[2048];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

bool nothing_waiting(int fd) { return next_datagram(fd, 0).empty(); }

void send_to_node(int fd, const std::string& datagram, int port) {
  sockaddr_in to = test::loopback_address(port);
  ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

class artnet_loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    manager().remove_all_mappings();
    manager().take_matched_mappings();
    port_ = test::free_port();
    ASSERT_NE(port_, 0);
    broadcast_peer_ = bind_udp("127.255.255.255", port_);
    peer_ = bind_udp("127.0.0.2", port_);
    ASSERT_TRUE(broadcast_peer_ && peer_);
    node_ = std::make_unique<artnet>();
    node_->set_clock([this] { return now_ms_.load(); });
  }
  void TearDown() override {
    node_.reset();
    manager().remove_all_mappings();
  }
  void start() {
    node_->start(fake_adapter::subnet(), port_);
    ASSERT_TRUE(node_->is_running());
  }
  // Waits until the worker has run two more cycles, so one started after now.
  bool cycle() {
    const std::uint64_t at = node_->get_cycle_count();
    return test::wait_until([&] { return node_->get_cycle_count() >= at + 2; });
  }

  fake_adapter adapter_;
  int port_ = 0;
  test::raw_fd broadcast_peer_, peer_;
  std::atomic<std::int64_t> now_ms_{1000000};
  std::unique_ptr<artnet> node_;
};

TEST_F(artnet_loopback, polls_every_ten_seconds_and_answers_polls_where_asked) {
  node_->set_server_enabled(true);
  start();
  EXPECT_EQ(node_->get_adapter().broadcast, "127.255.255.255");
  const std::string first = next_datagram(broadcast_peer_.get());
  EXPECT_EQ(bytes(first.begin(), first.end()), as_bytes(artnet::build_poll())) << "the first poll at the first cycle";
  now_ms_ += 10000;
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(nothing_waiting(broadcast_peer_.get())) << "10000 ms is not more than the interval";
  now_ms_ += 1;
  EXPECT_EQ(next_datagram(broadcast_peer_.get()), first);

  // Answers: TalkToMe with bit 0 set to the sender, clear to the broadcast address.
  send_to_node(peer_.get(), poll_datagram(3), port_);
  const std::string reply = next_datagram(peer_.get());
  EXPECT_EQ(bytes(reply.begin(), reply.end()),
            as_bytes(artnet::build_poll_replies("127.0.0.1", {{0, true, true}}).front()));
  send_to_node(peer_.get(), poll_datagram(0), port_);
  EXPECT_EQ(next_datagram(broadcast_peer_.get()), reply);
  EXPECT_TRUE(nothing_waiting(peer_.get()));
}

// A start binds afresh: the port another socket held while the node first
// started is the node's at the next start on the same interface, and a start
// without an adapter ("Art-Net disabled") lets it go.
TEST_F(artnet_loopback, a_start_again_binds_a_port_let_go_and_a_start_without_adapter_frees_it) {
  test::raw_fd holder = bind_udp("127.0.0.1", port_, false);
  ASSERT_TRUE(holder);
  start();
  send_to_node(peer_.get(), poll_datagram(1), port_);
  EXPECT_FALSE(next_datagram(holder.get()).empty()) << "the holder, not the node, has the port";
  holder = test::raw_fd();
  start();
  send_to_node(peer_.get(), poll_datagram(1), port_);
  EXPECT_EQ(next_datagram(peer_.get()).size(), 239u) << "the node answers on the port it took";
  node_->start(0, port_);
  EXPECT_TRUE(bind_udp("127.0.0.1", port_, false)) << "an unbound node holds no port";
}

TEST_F(artnet_loopback, a_disabled_server_sends_nothing_but_answers_polls) {
  start();
  dmx::dmx_value v;
  node_->queue_dmx_write(1, v);
  node_->update();
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(nothing_waiting(broadcast_peer_.get())) << "no ArtPoll, no ArtDmx";
  send_to_node(peer_.get(), poll_datagram(1), port_);
  EXPECT_EQ(next_datagram(peer_.get()).size(), 239u);
}

TEST_F(artnet_loopback, the_send_tick_sends_each_written_universe_once) {
  node_->set_server_enabled(true);
  start();
  ASSERT_EQ(next_datagram(broadcast_peer_.get()).size(), 14u);  // the first poll

  dmx::dmx_value v;
  v.value = 50, v.max_value = 100, v.dmx_channel = 4;
  node_->queue_dmx_write(300, v);
  v.dmx_channel = 5, v.is_inverted = true;
  node_->queue_dmx_write(300, v);
  node_->queue_dmx_write(300, v);
  node_->queue_dmx_write(32768, v);
  node_->queue_dmx_write(-1, v);
  node_->update();
  const std::string dmx = next_datagram(broadcast_peer_.get());
  ASSERT_EQ(dmx.size(), 530u);
  EXPECT_EQ(static_cast<unsigned char>(dmx[14]), 44);
  EXPECT_EQ(static_cast<unsigned char>(dmx[15]), 1);
  bytes expected(512, 255);
  expected[4] = 127, expected[5] = 128;
  EXPECT_EQ(bytes(dmx.begin() + 18, dmx.end()), expected);
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(nothing_waiting(broadcast_peer_.get())) << "universe 300 once; 32768 and -1 never";

  // Within the period nothing is built; after it the queued write goes out.
  node_->queue_dmx_write(2, v);
  now_ms_ += 32;
  node_->update();
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(nothing_waiting(broadcast_peer_.get()));
  now_ms_ += 1;
  node_->update();
  EXPECT_EQ(next_datagram(broadcast_peer_.get()).size(), 530u);

  // Written universes of the USB mode go out over no network.
  node_->set_usb_mode(true);
  node_->queue_dmx_write(2, v);
  now_ms_ += 33;
  node_->update();
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(nothing_waiting(broadcast_peer_.get()));
  EXPECT_EQ(node_->get_sending_cycle_count(), 3u);
}

TEST_F(artnet_loopback, the_written_universes_of_one_tick_go_out_lowest_first_each_once) {
  node_->set_server_enabled(true);
  start();
  ASSERT_EQ(next_datagram(broadcast_peer_.get()).size(), 14u);  // the first poll

  dmx::dmx_value v;
  v.value = 100, v.max_value = 100, v.dmx_channel = 0;
  for (const int universe : {4000, 7, 260, 7, 32767}) node_->queue_dmx_write(universe, v);
  node_->update();
  for (const int universe : {7, 260, 4000, 32767}) {
    const std::string dmx = next_datagram(broadcast_peer_.get());
    ASSERT_EQ(dmx.size(), 530u) << "universe " << universe;
    EXPECT_EQ(static_cast<unsigned char>(dmx[14]) + 256 * static_cast<unsigned char>(dmx[15]), universe);
  }
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(nothing_waiting(broadcast_peer_.get()));
}

TEST_F(artnet_loopback, the_fixtures_of_the_live_list_go_out_as_artdmx_of_their_universes) {
  node_->set_server_enabled(true);
  start();
  ASSERT_EQ(next_datagram(broadcast_peer_.get()).size(), 14u);  // the first poll
  artnet::artnet_fixture_manager& fixtures = node_->get_fixture_manager();
  {
    std::lock_guard lock(node_->get_fixture_lock());
    fixtures.create_fixture("barco_dml_1200", "");
    auto* camera = dynamic_cast<oxel::io::dmx::panasonic_camera*>(fixtures.find_fixture(fixtures.create_fixture("panasonic_camera", "")));
    ASSERT_NE(camera, nullptr);
    // Nothing listens on port 0 here: the camera's requests stay on this machine.
    camera->set_address("127.0.0.1");
    camera->set_port(0);
  }
  node_->update();
  const bytes barco = {128, 49, 128, 49, 255, 128, 128, 16, 0, 0, 0, 0, 64, 0, 0, 96, 128, 128, 128, 0};
  bytes expected(512, 255);
  std::copy(barco.begin(), barco.end(), expected.begin());
  const std::string first = next_datagram(broadcast_peer_.get());
  ASSERT_EQ(first.size(), 530u);
  EXPECT_EQ(first[14], 0) << "universe 0";
  EXPECT_EQ(bytes(first.begin() + 18, first.end()), expected);
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(nothing_waiting(broadcast_peer_.get())) << "the camera sends no DMX";

  {
    std::lock_guard lock(node_->get_fixture_lock());
    fixtures.find_fixture(fixtures.create_fixture("barco_dml_1200", ""))->set_universe(1, 1);
  }
  now_ms_ += 33;
  node_->update();
  for (const int universe : {0, 1}) {
    const std::string dmx = next_datagram(broadcast_peer_.get());
    ASSERT_EQ(dmx.size(), 530u);
    EXPECT_EQ(static_cast<int>(dmx[14]), universe);
    EXPECT_EQ(bytes(dmx.begin() + 18, dmx.end()), expected);
  }
  EXPECT_EQ(node_->get_sent_value(2, 0), 255) << "an unwritten universe keeps the fill";
}

TEST_F(artnet_loopback, received_dmx_reaches_a_mapping_once_and_the_fixtures_inputs) {
  const std::int32_t id = map_channel(3, 1, 0);
  artnet::artnet_fixture_manager& fixtures = node_->get_fixture_manager();
  {
    // A template fixture reading channel 1 of universe 3 into 0..10.
    std::lock_guard lock(node_->get_fixture_lock());
    artnet::artnet_fixture* reader = fixtures.find_fixture(fixtures.create_fixture_from_template(nullptr, ""));
    EXPECT_EQ(reader, nullptr);
    dmx::fixture_template dimmer;
    dmx::fixture_control level;
    level.max_value = 10.0;
    dimmer.set_control(level);
    reader = fixtures.find_fixture(fixtures.create_fixture_from_template(&dimmer, "Reader"));
    ASSERT_NE(reader, nullptr);
    reader->set_universe(3, 1);
    reader->set_io_mode(dmx::io_mode_input, 1);
  }
  start();
  bytes data(512, 0);
  data[0] = 255;
  send_to_node(peer_.get(), dmx_datagram(3, data), port_);
  ASSERT_TRUE(test::wait_until([&] { return node_->get_received_value(3, 0) == 255; }));
  auto matched = manager().take_matched_mappings();
  ASSERT_EQ(matched.count(id), 1u);
  EXPECT_DOUBLE_EQ(matched[id], 1.0);
  send_to_node(peer_.get(), dmx_datagram(3, data), port_);
  ASSERT_TRUE(test::wait_until([&] { return node_->get_received_packet_count() == 2; }));
  EXPECT_TRUE(manager().take_matched_mappings().empty());
  EXPECT_TRUE(node_->get_changed_flag(3, 0));
  EXPECT_FALSE(node_->get_changed_flag(3, 1));
  std::lock_guard lock(node_->get_fixture_lock());
  const dmx::fixture_control* read = fixtures.find_fixture(0)->find_control_by_type(1);
  ASSERT_NE(read, nullptr);
  EXPECT_DOUBLE_EQ(read->value, 10.0) << "255 of 255 into 0..10";
}

}  // namespace
}  // namespace oxel::io
