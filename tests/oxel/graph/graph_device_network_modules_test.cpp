/*
 * Exercises the graph modules that take data from outside or send it there: network, Art-Net,
 * capture devices, audio analysis and MIDI. A test makes a module by its type number, sets
 * parameters by id, steps it with process and reads output slots by id. Assigning a parameter does
 * not tell the module, so where a module reacts to a change the test calls the change handler
 * itself. The Art-Net node, device manager and audio service are process-wide, so tests that
 * depend on their state set it first and tidy up afterwards. Saved elements are checked by
 * writing, reading into a second module and often writing again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_device_modules.h"
#include "oxel/graph/graph_base_module/graph_midi_input_module.h"
#include "oxel/graph/graph_base_module/graph_network_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/device/optitrack.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/io/artnet.h"
#include "oxel/io/midi_interface.h"
#include "oxel/notification_center.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "platform/camera_library/camera_library.h"
#include "platform/midi/midi_system.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/eventually.h"
#include "tests/support/free_ports.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_input_device.h"

namespace oxel::graph {
namespace {

class device_modules : public ::testing::Test {
 protected:
  // The new module belongs to the fixture's graph g. The result is dereferenced unchecked, so the
  // type has to be one the manager can create.
  graph_module& make(int type) { return *graph_manager::create_graph_module(g, type, ""); }
  graph g{"g", 0};
};

// An empty slot or a value of another kind gives -999, so an equality check against 0 fails
// instead of passing by accident. The slot itself has to exist, as find_slot's result is used
// unchecked.
float number_of(const graph_module& m, int slot) {
  const auto* value = dynamic_cast<const graph_numeric_data*>(m.find_slot(slot)->value.get());
  return value != nullptr ? value->value : -999.0f;
}

// ---- Network streamer ----

class network_streamer : public device_modules {
 protected:
  // In the tests below, mode 0 makes a receiver and mode 1 a sender. Both must be given the same
  // port, while the group is the same for all.
  graph_network_streamer_module& streamer(int mode, int port) {
    auto& m = static_cast<graph_network_streamer_module&>(make(1105));
    m.get_auto_parameter_selection(0)->value = mode;
    m.get_auto_parameter_text(1)->text = group;
    m.get_auto_parameter_int(2)->value = port;
    // Ties the multicast traffic to the loopback adapter, so that the tests do not depend on the
    // machine's network.
    m.set_interface_address("127.0.0.1");
    return m;
  }
  const char* group = "236.11.11.22";
};

TEST_F(network_streamer, a_sent_value_reaches_a_receiver_of_the_same_group_and_port) {
  std::string why;
  // Some machines and containers do not carry multicast on loopback; there the test is skipped
  // with the reason instead of failing.
  if (!test::loopback_multicast_works(group, why)) GTEST_SKIP() << "no multicast here: " << why;
  const int port = test::free_port();
  graph_network_streamer_module& receiver = streamer(0, port);
  graph_network_streamer_module& sender = streamer(1, port);
  // The first step sets up the receiver's socket. It has to come before the first send, because
  // UDP keeps nothing for a socket that is not there yet.
  receiver.process(0);
  // A plain member of the group sees the datagram as it travels.
  socket::SOCKET_UDP_V3 listener(1);
  // Sharing has to be switched on before bind: the receiver already holds this port, and a second
  // bind without it would fail.
  listener.set_socket_shared(true);
  listener.bind(port, "");
  ASSERT_EQ(listener.join_multicast_group(group, "127.0.0.1"), 0);

  const auto half = std::make_shared<graph_numeric_data>(0.5f);
  sender.find_slot(0)->value = half;
  sender.process(0);
  // Compared by pointer: output 100 carries the object from the input, not a copy that went
  // through text.
  EXPECT_EQ(sender.find_slot(100)->value, half) << "the sender routes its own value";
  std::string datagram;
  // Delivery takes its own time, so arrival is polled for up to a limit instead of being expected
  // at once.
  ASSERT_TRUE(test::wait_until([&] { return listener.receive(datagram, port, "", 0, "") > 0; }, 2000));
  std::string element;
  half->to_string(element);
  // A datagram is the type id, one blank and the value's tagged text. The id lets the receiver
  // create the right kind before it reads the text.
  EXPECT_EQ(datagram, "1000002000 " + element);
  // Each attempt runs a frame, since the receiver fetches datagrams in process; waiting alone
  // would leave its output empty.
  ASSERT_TRUE(test::wait_until(
      [&] {
        receiver.process(0);
        return receiver.find_slot(100)->value != nullptr;
      },
      2000));
  EXPECT_EQ(number_of(receiver, 100), 0.5f);
  receiver.process(0);
  EXPECT_EQ(number_of(receiver, 100), 0.5f) << "kept on the next frames";

  // An array of three numbers goes to output 100 whole.
  auto array = std::make_shared<graph_array_data>();
  array->data_type = graph_data_type::numeric;
  for (float v : {1.0f, 2.0f, 3.0f}) array->elements.push_back(std::make_shared<graph_numeric_data>(v));
  sender.find_slot(0)->value = array;
  sender.process(0);
  // The old 0.5 stays on output 100 until the array arrives. It counts as one number, so waiting
  // for any value would end at once; only a list of three shows the new datagram.
  ASSERT_TRUE(test::wait_until(
      [&] {
        receiver.process(0);
        return get_slot_numbers(receiver.find_slot(100)).size() == 3;
      },
      2000));
  EXPECT_EQ(get_slot_numbers(receiver.find_slot(100)), (std::vector<float>{1, 2, 3}));
}

TEST_F(network_streamer, the_socket_is_set_up_again_only_when_the_port_or_address_changes) {
  graph_network_streamer_module& m = streamer(0, test::free_port());
  // The first frame sets up the socket, and the other two find port and address unchanged. Setting
  // it up each frame would give a count of 3 and could drop datagrams that arrive in between.
  for (int frame = 0; frame < 3; ++frame) m.process(0);
  EXPECT_EQ(m.get_setup_count(), 1);
  const int other = test::free_port();
  // No change handler is called here: process itself has to notice that the port differs from the
  // one in use.
  m.get_auto_parameter_int(2)->value = other;
  for (int frame = 0; frame < 3; ++frame) m.process(0);
  EXPECT_EQ(m.get_setup_count(), 2);
  EXPECT_EQ(m.get_bound_port(), other);
}

TEST_F(network_streamer, datagrams_decode_by_their_type_id_and_route_by_kind) {
  EXPECT_EQ(graph_network_streamer_module::decode("1234567 <value> 1 </value>"), nullptr) << "unknown type";
  EXPECT_EQ(graph_network_streamer_module::decode("not a number"), nullptr);
  EXPECT_EQ(graph_network_streamer_module::decode(""), nullptr);
  EXPECT_EQ(graph_network_streamer_module::encode(graph_numeric_data(0.5f)),
            "1000002000 <graph_numeric_data>\n<value>\n0.5\n</value>\n\n</graph_numeric_data>\n");
  const graph_string_data text("hello there");
  // The text contains a blank, as does the gap after the type id, so this also shows that decoding
  // splits off the id alone.
  const auto back = graph_network_streamer_module::decode(graph_network_streamer_module::encode(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(dynamic_cast<const graph_string_data&>(*back).string, "hello there");

  graph_array_data empty;
  graph_array_data nested;
  auto inner = std::make_shared<graph_array_data>();
  // The arrays leave data_type unset, so a route can come only from what they contain: an array in
  // an array holding blobs goes to 101.
  inner->elements.push_back(std::make_shared<blobs>());
  nested.elements.push_back(inner);
  struct row {
    // A reference, so the values are declared ahead of the table and live as long as it does.
    const graph_data& value;
    std::int32_t output;
  };
  const graph_numeric_data number(1.0f);
  const blobs list;
  const graph_time_data time;
  // Numbers go to output 100, blobs to 101 and strings to 102. A time has no output and an empty
  // array gives no hint of a kind, so both yield -1.
  const row rows[] = {{number, 100}, {list, 101}, {text, 102}, {time, -1}, {empty, -1}, {nested, 101}};
  for (const row& r : rows) EXPECT_EQ(graph_network_streamer_module::route(r.value), r.output) << r.value.get_type();
}

// ---- Art-Net input ----

TEST_F(device_modules, the_artnet_input_reads_the_node_s_received_channels) {
  io::artnet& node = *singleton<io::artnet>::get_instance();
  std::vector<std::uint8_t> first(512, 0);
  // Vector positions count from 0 and the module's channels from 1, so position 0 is channel 1 and
  // position 511 is channel 512.
  first[0] = 7;
  first[9] = 0x12;
  first[10] = 0x34;
  first[511] = 0xAB;
  // As a lighting desk would send them: one ArtDmx packet per universe.
  const auto art_dmx = [](int universe, const std::vector<std::uint8_t>& data) {
    // The length 14 has to be given: the header contains zero bytes, and a plain C string would
    // end right after "Art-Net".
    std::string d("Art-Net\0\x00\x50\x00\x0e\x00\x00", 14);
    // The universe goes low byte first and the data length high byte first: universe 3 is 03 00
    // and 512 channels are 02 00.
    d += {static_cast<char>(universe & 0xFF), static_cast<char>(universe >> 8)};
    d += {static_cast<char>(data.size() >> 8), static_cast<char>(data.size() & 0xFF)};
    return d + std::string(data.begin(), data.end());
  };
  node.analyze_packet(art_dmx(3, first), "127.0.0.2");
  // One channel is enough here: it supplies the low byte for the 16-bit read that starts at the
  // last channel of universe 3.
  node.analyze_packet(art_dmx(4, {0xCD}), "127.0.0.2");
  graph_module& input = make(1110);
  struct row {
    int universe, channel, depth;
    float expected;
  };
  // Received bytes come out unscaled. At depth 2 the chosen channel is the high byte and the one
  // after it the low byte: channels 10 and 11 hold 0x12 and 0x34 and give 0x1234, or 4660.
  const row rows[] = {
      {3, 1, 1, 7},
      {3, 10, 1, 0x12},
      {3, 10, 2, 0x1234},
      {3, 512, 1, 0xAB},
      {3, 512, 2, 0xABCD},  // the fine byte is channel 1 of the next universe
      {200, 1, 1, 0},       // never received
  };
  // One module serves all the rows, so process has to look at the parameters anew on each step and
  // not keep the first choice.
  for (const row& r : rows) {
    input.get_auto_parameter_int(0)->value = r.universe;
    input.get_auto_parameter_int(1)->value = r.channel;
    input.get_auto_parameter_selection(2)->value = r.depth;
    input.process(0);
    EXPECT_EQ(number_of(input, 0), r.expected) << r.universe << " " << r.channel << " " << r.depth;
  }
  // The node is asked directly for a universe one past its last and for a negative channel; both
  // give 0 instead of reading outside the buffer.
  EXPECT_EQ(node.get_received_value(io::artnet::universe_count, 0), 0) << "beyond the buffer";
  EXPECT_EQ(node.get_received_value(0, -1), 0);
}

TEST_F(network_streamer, a_value_larger_than_a_datagram_is_not_sent_and_reported_once) {
  const int port = test::free_port();
  graph_network_streamer_module& sender = streamer(1, port);
  socket::SOCKET_UDP_V3 listener(1);
  listener.set_socket_shared(true);
  listener.bind(port, "");
  const test::log_capture log;
  // 70000 characters are more than the 65507 bytes of payload that fit into one UDP datagram over
  // IPv4.
  const auto big = std::make_shared<graph_string_data>(std::string(70000, 'x'));
  sender.find_slot(0)->value = big;
  sender.process(0);
  // The same value is still on the input in this second frame. The count of one shows that the
  // warning does not come again with each step.
  sender.process(0);
  EXPECT_EQ(log.count(WARNING, "more than one datagram"), 1);
  EXPECT_EQ(sender.find_slot(102)->value, big) << "the value still reaches its output";
  std::string datagram;
  EXPECT_LE(listener.receive(datagram, port, "", 0, ""), 0);
}

// ---- Host information and UDP client ----

TEST_F(device_modules, the_host_information_is_the_host_name_taken_once) {
  graph_module& m = make(1104);
  // Type 1104 answers to 1103 as well, so code that asks for the wider type also finds this
  // module.
  EXPECT_TRUE(m.is_type(1103));
  m.process(0);
  char name[260] = {};
  // One byte less than the buffer is offered, so the last one stays zero: gethostname need not end
  // a cut name with a zero.
  ASSERT_EQ(::gethostname(name, sizeof(name) - 1), 0);
  const auto* first = dynamic_cast<const graph_string_data*>(m.find_slot(0)->value.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->string, name);
  m.process(0);
  // The same pointer means that the second step did not even make a new string object, let alone
  // ask the host again.
  EXPECT_EQ(m.find_slot(0)->value.get(), first) << "taken once";
}

TEST_F(device_modules, network_elements_hold_the_base_two_levels_down_and_the_client_writes_the_host_tag) {
  for (const int type : {1104, 1107, 1105}) {
    graph_module& m = make(type);
    std::ostringstream out;
    m.write(out);
    // Type 1107 is written under the same tag as 1104, so the tag alone does not tell these two
    // apart and the reading side has to create the module by its type number first.
    const std::string tag = type == 1105 ? "graph_network_streamer_module" : "graph_network_host_info_module";
    // rfind with start position 0 can match at the very front alone, so this is a test for a
    // prefix that does not search the rest of the text.
    EXPECT_EQ(out.str().rfind("<" + tag + ">\n<base>\n<graph_network_module>\n<base>\n<graph_module>\n", 0), 0u)
        << type;
    EXPECT_NE(out.str().find("</graph_module>\n</base>\n</graph_network_module>\n</base>\n</" + tag + ">\n"),
              std::string::npos)
        << type;
    graph_module& back = make(type);
    std::istringstream in(out.str());
    back.read(in);
    std::ostringstream again;
    back.write(again);
    // Writing again compares the whole record at once, including parts for which the test has no
    // getter.
    EXPECT_EQ(again.str(), out.str()) << type;
  }
  graph_module& client = make(1107);
  std::istringstream other("<graph_network_streamer_module>\n");
  // Graph values use up one token when the opening tag is not theirs. A module instead leaves the
  // stream where it was, so the caller can still hand the element to another reader.
  client.read(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<graph_network_streamer_module>") << "another element is left unread";
}

class udp_client : public device_modules {
 protected:
  graph_udp_client_module& client(int port) {
    auto& m = static_cast<graph_udp_client_module&>(make(1107));
    m.get_auto_parameter_int(3)->value = port;
    // Called by hand, as setting the value does not inform the module. The socket is not opened
    // here but in the next process.
    m.on_editable_parameter_change(3);
    return m;
  }
  std::string packet(const graph_module& m) {
    const auto* value = dynamic_cast<const graph_string_data*>(m.find_slot(0)->value.get());
    // "(none)" keeps a slot without a string apart from one that holds an empty datagram.
    return value != nullptr ? value->string : "(none)";
  }
  socket::SOCKET_UDP_V3 sender{0};
};

TEST_F(udp_client, the_newest_datagram_of_a_frame_is_published_once) {
  const int port = test::free_port();
  graph_udp_client_module& m = client(port);
  m.process(0);
  EXPECT_TRUE(m.is_open());
  EXPECT_EQ(m.get_bound_port(), port);
  EXPECT_EQ(m.get_protocol_in_use(), 1);
  // The socket has just been opened and nothing was sent, so output 0 is still empty and output 1
  // says that no datagram came.
  EXPECT_EQ(packet(m), "(none)");
  EXPECT_EQ(number_of(m, 1), 0.0f);
  // All three are sent before the next step, which has to empty the socket and keep the last.
  // Taking one per frame would publish "a" and fall further behind with every burst.
  for (const char* text : {"a", "b", "c"}) ASSERT_EQ(sender.send_string(text, port, "127.0.0.1"), 1);
  m.process(0);
  EXPECT_EQ(packet(m), "c");
  // Output 1 is 1 in the frame that took a datagram and 0 in the next. It is the way to tell a
  // repeated text from one merely kept on output 0.
  EXPECT_EQ(number_of(m, 1), 1.0f);
  m.process(0);
  EXPECT_EQ(packet(m), "c") << "kept without a datagram";
  EXPECT_EQ(number_of(m, 1), 0.0f);

  m.release();
  EXPECT_FALSE(m.is_open());
  EXPECT_EQ(m.get_port_in_use(), 0) << "release closes the socket";
  m.process(0);
  EXPECT_TRUE(m.is_open()) << "and the next step opens it again";
}

TEST_F(udp_client, multicast_shows_its_address_and_opens_again_in_the_next_frame) {
  graph_udp_client_module& m = client(test::free_port());
  auto* group = m.get_auto_parameter_text(2);
  EXPECT_FALSE(group->is_visible) << "unicast by default";
  const auto& adapters = m.get_auto_parameter_selection(0)->items;
  ASSERT_FALSE(adapters.empty());
  EXPECT_EQ(adapters.front().value, -1);
  EXPECT_EQ(adapters.front().name, "Any Network Adapter");
  m.process(0);
  ASSERT_TRUE(m.is_open());
  EXPECT_EQ(m.get_adapter_address_in_use(), "") << "any adapter";
  // The group is joined on the loopback adapter: joined on any adapter, the
  // membership would be announced on the machine's network.
  auto* adapter = m.get_auto_parameter_selection(0);
  // A choice's name ends in a separator and the adapter's address. The part before differs between
  // machines, so the last 12 characters are compared; the size is tested first because size() - 12
  // would wrap round for a shorter name.
  const auto loopback = std::find_if(adapters.begin(), adapters.end(), [](const auto& item) {
    return item.name.size() >= 12 && item.name.compare(item.name.size() - 12, 12, " - 127.0.0.1") == 0;
  });
  ASSERT_NE(loopback, adapters.end()) << "the adapter list holds loopback";
  adapter->value = loopback->value;
  m.on_editable_parameter_change(0);
  // Cleared by hand, so that the refresh_value seen below must come from the handler called next.
  group->refresh_state = auto_parameter::refresh_none;
  m.get_auto_parameter_selection(1)->value = 2;
  // The handler closes the socket at once and leaves opening to process. Several parameters can
  // thus change within a frame and the socket is opened once, with all of them.
  m.on_editable_parameter_change(1);
  EXPECT_TRUE(group->is_visible);
  EXPECT_EQ(group->refresh_state, auto_parameter::refresh_value);
  EXPECT_FALSE(m.is_open()) << "re-opened at the next step";
  m.process(0);
  EXPECT_TRUE(m.is_open());
  EXPECT_EQ(m.get_protocol_in_use(), 2);
  // The test sets no group address, so this is the module's own default text, taken up when the
  // protocol changed.
  EXPECT_EQ(m.get_multicast_address_in_use(), "236.0.0.23");
  EXPECT_EQ(m.get_adapter_address_in_use(), "127.0.0.1") << "the adapter chosen";
  m.get_auto_parameter_selection(1)->value = 1;
  m.on_editable_parameter_change(1);
  EXPECT_FALSE(group->is_visible);
}

// A saved client lists the adapters of the machine that saved it: read back,
// it offers this machine's adapters and keeps its value, named by this
// machine's choice of that value (none for an adapter this machine lacks).
TEST_F(udp_client, a_read_client_offers_this_machine_s_adapters_and_keeps_its_choice) {
  const std::vector<auto_parameter_selection::item> here = client(0).get_auto_parameter_selection(0)->items;
  // The rows below take here[1], the first choice after "Any Network Adapter", so a shorter list
  // has to end the test.
  ASSERT_GE(here.size(), 2u) << "the adapter manager lists at least the loopback adapter";
  struct saved_choice {
    std::int32_t value;
    const char* saved_name;
    std::string name_read_back;
  };
  // The first row's id exists on this machine, so its saved name is replaced by the local one. The
  // second row's id 987654 belongs to no adapter here: the value stays and the name becomes empty.
  for (const saved_choice& c : std::vector<saved_choice>{{here[1].value, "Gone - 10.1.1.1", here[1].name},
                                                         {987654, "Elsewhere - 10.9.9.9", ""}}) {
    graph_udp_client_module& saved = client(10001);
    auto* adapter = saved.get_auto_parameter_selection(0);
    // Plays the list of another machine. The third entry is chosen by nobody and must be gone
    // after reading.
    adapter->items = {{-1, "Any Network Adapter"}, {c.value, c.saved_name}, {4321, "Other - 10.2.2.2"}};
    adapter->value = c.value;
    adapter->selected_name = c.saved_name;
    std::ostringstream out;
    saved.write(out);
    // Made with port 0, so the 10001 checked at the end can come only from the text that was read.
    graph_udp_client_module& back = client(0);
    std::istringstream in(out.str());
    back.read(in);
    const auto* read = back.get_auto_parameter_selection(0);
    // Copied into pairs of value and name, which can be compared and printed as whole lists.
    std::vector<std::pair<std::int32_t, std::string>> offered, expected;
    for (const auto& item : read->items) offered.emplace_back(item.value, item.name);
    for (const auto& item : here) expected.emplace_back(item.value, item.name);
    EXPECT_EQ(offered, expected) << c.saved_name;
    EXPECT_EQ(read->value, c.value) << c.saved_name;
    EXPECT_EQ(read->selected_name, c.name_read_back) << c.saved_name;
    EXPECT_EQ(back.get_auto_parameter_int(3)->value, 10001) << "the rest reads back";
  }
}

// ---- Art-Net output ----

// The node's send ticks on a fake clock; the queue and the outgoing
// universes are the process-wide node's.
class artnet_output : public device_modules {
 protected:
  void SetUp() override {
    // The lambda refers to this fixture, while the node outlives it. TearDown therefore has to
    // take the clock away again.
    node.set_clock([this] { return now_ms; });
    node.set_server_enabled(true);
    node.set_update_frequency(0);
    node.set_dmx_fill(0x11);
    // A send tick on this clock, which also takes what an earlier test left queued.
    node.queue_dmx_write(io::artnet::universe_count - 1, {});
    tick();
  }
  void TearDown() override {
    node.set_dmx_fill(255);
    node.set_update_frequency(30);
    node.set_server_enabled(false);
    // Without this the node would go on calling a lambda whose fixture is gone.
    node.set_clock({});
  }
  // One application step a send period after the last one.
  void tick() {
    // The test of the send period below shows both sides of the limit: a step of 10 builds
    // nothing, one of 40 does.
    now_ms += 40;
    node.update();
  }
  // Parameters 0 to 5 are universe, channel, depth, value, minimum and maximum. No change handler
  // is called, so process has to read them itself.
  graph_module& output(int universe, int channel, int depth, float value, float min, float max) {
    graph_module& m = make(1111);
    m.get_auto_parameter_int(0)->value = universe;
    m.get_auto_parameter_int(1)->value = channel;
    m.get_auto_parameter_selection(2)->value = depth;
    m.get_auto_parameter_float(3)->value = value;
    m.get_auto_parameter_float(4)->value = min;
    m.get_auto_parameter_float(5)->value = max;
    return m;
  }
  // Past every earlier test's clock, also one that started in the same
  // millisecond and ticked on from there: the node keeps its last send time.
  static std::int64_t start_past_earlier_clocks() {
    static std::int64_t last_start = 0;
    // The factor spreads neighbouring milliseconds a million apart. Two starts in millisecond 5
    // give 5000000 and then max(5000000, 6000000) = 6000000. At 40 a tick the first test would
    // need 25000 ticks to reach the second one's start.
    last_start = std::max(timing::get_system_time_ms_64() * 1000000, last_start + 1000000);
    return last_start;
  }
  std::int64_t now_ms = start_past_earlier_clocks();
  io::artnet& node = *singleton<io::artnet>::get_instance();
};

TEST_F(artnet_output, values_are_scaled_onto_one_or_two_slots) {
  struct row {
    int channel, depth;
    float value, min, max;
    int coarse, fine;  // bytes at channel - 1 and channel; -1: not checked
    const char* what;
  };
  // The value's place between the bounds is multiplied by the largest number of the depth and cut
  // off: 50 of 0 to 100 is 0.5, giving 127 of 255 or 32767 (0x7FFF) of 65535. Equal bounds count
  // as a span of 1, so 20.5 over 20 is half. The last row is dropped because its fine byte has no
  // slot left in the universe; the input module, in contrast, reads on into the next one.
  const row rows[] = {
      {1, 1, 50, 0, 100, 127, 0x11, "8 bits, 127.5 truncated; the next slot keeps the fill"},
      {1, 2, 50, 0, 100, 0x7F, 0xFF, "16 bits: 32767"},
      {1, 1, 5, 10, 100, 0, -1, "below the minimum"},
      {1, 1, 100, 0, 50, 255, -1, "above the maximum"},
      {1, 2, 100, 0, 50, 0xFF, 0xFF, "above the maximum at 16 bits"},
      {1, 1, 21, 20, 20, 255, -1, "equal bounds: one above is full scale"},
      {1, 1, 20.5f, 20, 20, 127, -1, "equal bounds: half above"},
      {512, 1, 100, 0, 100, 255, -1, "the last slot at 8 bits"},
      {512, 2, 100, 0, 100, 0x11, -1, "16 bits at the last slot is dropped"},
  };
  for (const row& r : rows) {
    graph_module& m = output(9, r.channel, r.depth, r.value, r.min, r.max);
    m.process(0);
    // process merely queues a record; the node writes it into the universe on its send tick. Each
    // such tick starts from the fill byte, so the rows can share universe 9 without seeing one
    // another's bytes.
    tick();
    EXPECT_EQ(node.get_sent_value(9, r.channel - 1), r.coarse) << r.what;
    // A row with fine -1 says nothing of the second byte; for channel 512 there is no such slot in
    // the universe.
    if (r.fine >= 0) { EXPECT_EQ(node.get_sent_value(9, r.channel), r.fine) << r.what; }
    g.remove_module(&m);
  }
}

TEST_F(artnet_output, records_wait_for_the_next_send_period_and_the_later_one_for_a_slot_wins) {
  graph_module& a = output(4, 3, 1, 10, 0, 100);
  graph_module& b = output(4, 3, 1, 100, 0, 100);
  // Both modules address universe 4, channel 3, so b's record takes the place of a's. The results
  // tell them apart: a's 10 of 100 would give 25, b's gives 255.
  a.process(0);
  b.process(0);
  EXPECT_EQ(node.get_queued_write_count(4), 1u) << "one record per first slot";
  // Less than a send period after the tick in SetUp, so the record has to stay queued.
  now_ms += 10;
  node.update();
  EXPECT_EQ(node.get_sent_value(4, 2), 0x11) << "within the period nothing is built";
  EXPECT_EQ(node.get_queued_write_count(4), 1u);
  tick();
  EXPECT_EQ(node.get_sent_value(4, 2), 255) << "the later record";
  EXPECT_EQ(node.get_queued_write_count(4), 0u);
  tick();
  EXPECT_EQ(node.get_sent_value(4, 2), 255) << "an empty queue leaves the universes as they are";

  // A 16-bit record at slot 0 and an 8-bit one at slot 1: ascending first
  // slots, so the later record's byte prevails on slot 1.
  io::dmx::dmx_value wide;
  wide.dmx_channel = 0;
  wide.dmx_channel_fine = 1;
  wide.channel_depth = 2;
  wide.value = 1.0;
  io::dmx::dmx_value narrow;
  narrow.dmx_channel = 1;
  narrow.value = 0.0;
  // Queued in the opposite order of their slots, to show that the slot decides and not the time of
  // queuing. The wide record writes 0xFF to slots 0 and 1, then the narrow one puts 0 on slot 1.
  node.queue_dmx_write(5, narrow);
  node.queue_dmx_write(5, wide);
  tick();
  EXPECT_EQ(node.get_sent_value(5, 0), 0xFF);
  EXPECT_EQ(node.get_sent_value(5, 1), 0x00);
  // Universe 4 had no record in this tick, so its earlier 255 is gone. An output therefore has to
  // queue its value for each tick on which it should hold, as long as anything else is sent.
  EXPECT_EQ(node.get_sent_value(4, 2), 0x11) << "every tick starts from the fill byte";
}

TEST_F(artnet_output, a_new_bound_becomes_the_range_of_value_and_leaves_the_value) {
  graph_module& m = output(0, 1, 1, 10, 0, 100);
  auto* value = m.get_auto_parameter_float(3);
  m.get_auto_parameter_float(4)->value = 20;
  // The handler gets the id of the value itself, not of a bound: the new minimum 20 is already
  // stored, yet the range must not move.
  m.on_editable_parameter_change(3);
  EXPECT_EQ(value->min_value, 0.0f) << "only the bounds move the range";
  m.on_editable_parameter_change(4);
  EXPECT_EQ(value->min_value, 20.0f);
  // The value 10 now lies below its minimum of 20 and is not pulled up; when sent, it counts as
  // the minimum.
  EXPECT_EQ(value->value, 10.0f);
  EXPECT_EQ(value->refresh_state, auto_parameter::refresh_value);
  m.get_auto_parameter_float(5)->value = 80;
  m.on_editable_parameter_change(5);
  EXPECT_EQ(value->max_value, 80.0f);
}

// The module's input is its "Value": shown from the start (the other
// parameters' slots stay hidden), and a number linked there is what is sent.
TEST_F(artnet_output, a_number_linked_to_its_shown_value_input_is_sent_on_the_channel) {
  graph_module& out = output(6, 2, 1, 0, 0, 1);
  std::vector<int> shown;
  for (const graph_slot& s : out.input_slots)
    if (s.visibility) shown.push_back(s.slot_id);
  // A parameter's input slot has the id parameter_slot_base plus the parameter's id; 3 is the
  // value. More ids in the list would mean that other parameters show their slots too.
  EXPECT_EQ(shown, (std::vector<int>{graph_module::parameter_slot_base + 3}));
  graph_module& number = make(5);  // "Numeric (float)"
  number.get_auto_parameter_float(0)->value = 0.5f;
  // Lets the number module take up the 0.5; without the call it would not learn of the assignment.
  number.on_editable_parameter_change(0);
  // connect gives null when it makes no link, and the rest of the test would then check the
  // module's own 0.
  ASSERT_NE(g.connect(number.get_module_id(), 0, out.get_module_id(), graph_module::parameter_slot_base + 3), nullptr);
  g.reset();
  // The graph runs the step here instead of process being called by hand, because the value has to
  // travel along the link before the output module uses it.
  g.update(false, 0.04f);
  // The graph's step has only queued the record. The node's own tick puts it into the universe.
  tick();
  // The linked number ends up in the parameter itself, in place of the 0 set above.
  EXPECT_FLOAT_EQ(out.get_auto_parameter_float(3)->value, 0.5f);
  EXPECT_EQ(node.get_sent_value(6, 1), 127) << "0.5 at 8 bits";

  // Read back from its element, the slot keeps its state.
  std::stringstream saved;
  out.write(saved);
  graph_module& back = make(1111);
  // All input slots are hidden first, so a visible one after reading owes that to the saved
  // element and not to the module's defaults.
  for (graph_slot& s : back.input_slots) s.visibility = false;
  back.read(saved);
  EXPECT_TRUE(back.find_slot(graph_module::parameter_slot_base + 3)->visibility);
}

// ---- Capture devices ----

TEST_F(device_modules, no_capture_device_gives_an_empty_texture_every_frame) {
  graph_module& capture = make(68);
  const auto& items = capture.get_auto_parameter_selection(0)->items;
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].name, "No Device");
  // Without a device the output is a texture value that is not valid, rather than an empty slot.
  // The second frame shows that it stays so.
  for (int frame = 0; frame < 2; ++frame) {
    capture.process(0);
    const auto* value = dynamic_cast<const graph_texture_data*>(capture.find_slot(0)->value.get());
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->texture.is_valid());
  }
  graph_module& tracker = make(69);
  tracker.process(0);
  // The tracker has its blobs on output 1 and on output 2 a number, 1 or 0, for a valid camera.
  EXPECT_EQ(number_of(tracker, 2), 0.0f);
  EXPECT_EQ(tracker.find_slot(1)->value, nullptr) << "no device leaves the blobs alone";
}

// Gives the names in the order of the list, so the comparisons also check the sorting of the
// devices.
std::vector<std::string> choice_names(const graph_module& m) {
  std::vector<std::string> names;
  for (const auto& item : m.get_auto_parameter_selection(0)->items) names.push_back(item.name);
  return names;
}

// A graph saved on a machine with device 3, opened where there is none;
// devices plugged in later appear once the manager says its list changed.
TEST_F(device_modules, the_device_choices_follow_the_manager_and_a_missing_device_keeps_its_id) {
  auto& manager = *singleton<input_device::input_device_manager>::get_instance();
  // The manager is shared by the whole process, so devices left by other tests have to go before
  // the lists are compared.
  manager.clear();
  graph_module& saved = make(68);
  saved.get_auto_parameter_selection(0)->value = 3;
  std::ostringstream text;
  saved.write(text);
  graph_module& capture = make(68);
  std::istringstream in(text.str());
  capture.read(in);
  graph_module& tracker = make(69);
  // Two records put there by hand. A step without a device must leave them alone, unlike the
  // texture, which it replaces by an empty one.
  tracker.find_slot(1)->value = std::make_shared<blobs>(std::vector<vision::light_tracker>(2));
  tracker.get_auto_parameter_selection(0)->value = 3;
  EXPECT_EQ(capture.get_auto_parameter_selection(0)->value, 3);
  EXPECT_EQ(choice_names(capture), std::vector<std::string>{"No Device"});
  capture.process(0);
  tracker.process(0);
  EXPECT_FALSE(dynamic_cast<const graph_texture_data&>(*capture.find_slot(0)->value).texture.is_valid());
  EXPECT_FALSE(dynamic_cast<const graph_texture_data&>(*tracker.find_slot(0)->value).texture.is_valid());
  EXPECT_EQ(number_of(tracker, 2), 0.0f);
  EXPECT_EQ(dynamic_cast<const blobs&>(*tracker.find_slot(1)->value).blob_list.size(), 2u)
      << "no device leaves the blobs as they were";

  auto camera = std::make_shared<test::test_input_device>("Webcam", input_device::dshow_device_kind);
  auto marker_camera = std::make_shared<test::test_input_device>("Prime 13", input_device::tracking_camera_kind);
  // The label differs from the model name to show which of them the list uses.
  marker_camera->set_label("left rig");
  manager.add_device(4, camera);
  manager.add_device(5, marker_camera);
  // Adding a device does not touch the modules' lists; they are rebuilt when the manager's message
  // arrives, which the test sends itself.
  EXPECT_EQ(choice_names(capture).size(), 1u) << "only the dirty message rebuilds the lists";
  send_notification_text(&manager, "DIRTY_NOTIFICATION_MESSAGE");
  EXPECT_EQ(choice_names(capture), (std::vector<std::string>{"No Device", "Webcam", "Prime 13"}))
      << "model names, in id order";
  // The webcam is missing here: the tracker offers tracking cameras alone, while the capture
  // module offers both kinds.
  EXPECT_EQ(choice_names(tracker), (std::vector<std::string>{"No Device", "Prime 13"}));
  EXPECT_EQ(tracker.get_auto_parameter_selection(0)->items[1].value, 5);
  EXPECT_EQ(capture.get_auto_parameter_selection(0)->refresh_state, auto_parameter::refresh_value);
  EXPECT_EQ(capture.get_auto_parameter_selection(0)->value, 3) << "the saved choice stays";

  // A present tracking camera: its markers as blobs; no scan listed it.
  marker_camera->set_blobs({{0.25, 0.5, 0.75, 9}});
  tracker.get_auto_parameter_selection(0)->value = 5;
  tracker.process(0);
  const auto& list = dynamic_cast<const blobs&>(*tracker.find_slot(1)->value).blob_list;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, 9);
  EXPECT_EQ(list[0].pos, (math::vector<3, double>(0.25, 0.5, 0.0)));
  EXPECT_FLOAT_EQ(list[0].val, 0.75f);
  // Markers arrive although the camera does not count as valid: the number follows the manager's
  // scan, and this device was added by hand without one.
  EXPECT_EQ(number_of(tracker, 2), 0.0f);
  manager.clear();
}

// A tracking camera counts as valid while the manager's last finished scan
// of the attached devices lists it; its slot alone is not enough.
TEST_F(device_modules, the_tracking_camera_is_valid_while_the_last_scan_lists_it) {
  namespace lib = platform::camera_library;
  auto& manager = *singleton<input_device::input_device_manager>::get_instance();
  device::optitrack& cameras = *singleton<device::optitrack>::get_instance();
  // Run at both ends of the test, as the manager, the camera library and its script all outlive
  // it.
  const auto reset = [&] {
    manager.clear();
    cameras.set_library_enabled(false);
    cameras.shutdown();
    lib::manager::destroy_instance();
    lib::clear_script();
  };
  // A scan ends some time after it is requested, so update is called until the manager no longer
  // reports the request as open. The result says whether that happened in time. The qualified name
  // runs io_module's own update, even if the manager overrides it.
  const auto scan = [&] {
    manager.refresh_device_list();
    return test::eventually([&] {
      manager.io::io_module::update();
      return !manager.is_refresh_requested();
    });
  };
  reset();
  input_device::optitrack_input_device::set_camera_library_enabled(true);
  // The script describes the attached cameras and is loaded before the library is switched on. It
  // lists one camera, hence the one device added below.
  ASSERT_TRUE(lib::load_script("camera serial=641\n", nullptr));
  cameras.set_library_enabled(true);
  ASSERT_EQ(manager.add_tracking_cameras(), 1);
  // The manager was cleared, so the first entry is the scripted camera. Its id is what the
  // tracker's choice has to hold.
  const int slot = manager.get_input_devices().begin()->first;
  graph_module& tracker = make(69);
  tracker.get_auto_parameter_selection(0)->value = slot;
  ASSERT_TRUE(scan());
  tracker.process(0);
  EXPECT_EQ(number_of(tracker, 2), 1.0f) << "the scan listed OptiTrack - 641";
  ASSERT_NE(tracker.find_slot(1)->value, nullptr);

  // With the library off the next scan lists no camera, but the device keeps its slot in the
  // manager. That separates the two conditions the tracker could go by.
  cameras.set_library_enabled(false);
  ASSERT_TRUE(scan());
  ASSERT_NE(manager.get_input_device(slot), nullptr) << "the slot stays";
  tracker.process(0);
  EXPECT_EQ(number_of(tracker, 2), 0.0f) << "a scan without the camera";
  reset();
}

// The class element around the family's element around the base record.
TEST_F(device_modules, the_device_modules_nest_their_family_element_and_read_back_the_same_bytes) {
  for (const auto& [type, tag] : {std::pair{68, "graph_video_capture_device_module"},
                                  std::pair{69, "graph_optitrack_device_module"}}) {
    graph_module& m = make(type);
    // No device has the id 7. It has to survive writing and reading all the same, as a saved
    // choice may name a device that is absent.
    m.get_auto_parameter_selection(0)->value = 7;
    std::ostringstream base;
    // The qualified call writes the base record alone. The expected text wraps it in the two outer
    // elements, so the test does not repeat the base format.
    m.graph_module::write(base);
    std::ostringstream saved;
    m.write(saved);
    const std::string open = std::string("<") + tag + ">\n";
    const std::string close = std::string("</") + tag + ">\n";
    EXPECT_EQ(saved.str(), open + "<base>\n<graph_device_module>\n<base>\n" + base.str() +
                               "</base>\n</graph_device_module>\n</base>\n" + close);
    graph_module& copy = make(type);
    std::istringstream in(saved.str());
    copy.read(in);
    EXPECT_EQ(copy.get_auto_parameter_selection(0)->value, 7) << tag;
    std::ostringstream again;
    copy.write(again);
    EXPECT_EQ(again.str(), saved.str()) << tag;
  }
}

// ---- Audio analysis ----

TEST_F(device_modules, the_audio_analysis_outputs_follow_the_chosen_analyzer_s_bands) {
  audio_analysis_interface& analysis = *singleton<audio_analysis_interface>::get_instance();
  // Other parts of the process may have subscribed already, so the count is compared with this
  // start and not with 0.
  const std::size_t callbacks = analysis.get_change_callbacks().size();
  analysis.add_analyzer({71, "Drums", {{100, 200}, {400, 481}}});
  {
    // A graph of its own in an inner block, so that the module is destroyed before the last check;
    // the fixture's graph would keep it until the end of the test.
    graph local("local", 1);
    auto& module = static_cast<graph_audio_analysis_module&>(*graph_manager::create_graph_module(local, 2, ""));
    const auto* choice = module.get_auto_parameter_selection(0);
    ASSERT_FALSE(choice->items.empty());
    EXPECT_EQ(choice->value, choice->items.front().value) << "the first analyzer is chosen";
    module.get_auto_parameter_selection(0)->value = 71;
    module.on_editable_parameter_change(0);
    // An output stands for the middle of its band in whole hertz: (100 + 200) / 2 = 150, and (400
    // + 481) / 2 = 440.5 becomes 440.
    EXPECT_EQ(module.get_frequencies(), (std::vector<int>{150, 440}));
    ASSERT_EQ(module.output_slots.size(), 2u);
    // The frequency is also the slot's id, so a link names the band it comes from.
    EXPECT_EQ(module.output_slots[1].slot_id, 440);
    EXPECT_EQ(module.output_slots[1].label, "(440Hz)");
    EXPECT_EQ(module.output_slots[1].data_type, graph_data_type::numeric);

    // The analyzer goes: its bands stay as outputs, the choice moves on.
    analysis.remove_analyzer(71);
    EXPECT_EQ(module.get_frequencies(), (std::vector<int>{150, 440}));
    EXPECT_EQ(module.output_slots.size(), 2u);
    for (const auto& item : module.get_auto_parameter_selection(0)->items) EXPECT_NE(item.value, 71);
    EXPECT_EQ(analysis.get_change_callbacks().size(), callbacks + 1);
  }
  EXPECT_EQ(analysis.get_change_callbacks().size(), callbacks) << "the module's end drops its subscription";
}

// An analyzer of the process-wide service for one test; its slot is
// emptied at the end.
class audio_bands : public device_modules {
 protected:
  // A removed analyzer can leave an empty entry in the list, hence the null check in the loop. The
  // new bands have their middles at 63, 125 and 250.
  void SetUp() override {
    // Only this test's analyzer: an earlier test's would be chosen first.
    for (const auto& a : analysis.get_analyzers())
      if (a) analysis.remove_analyzer(a->id);
    analysis.add_analyzer({81, "Bands", {{62, 64}, {124, 126}, {249, 251}}});
  }
  // Also runs after tests that have removed this analyzer themselves, so removing an id that is
  // gone has to do nothing.
  void TearDown() override { analysis.remove_analyzer(81); }
  graph_audio_analysis_module& module() {
    auto& m = static_cast<graph_audio_analysis_module&>(make(2));
    return m;
  }
  audio_analysis_interface& analysis = *singleton<audio_analysis_interface>::get_instance();
};

TEST_F(audio_bands, outputs_are_the_band_centres_and_links_move_to_the_nearest_band) {
  graph_audio_analysis_module& m = module();
  EXPECT_EQ(m.get_auto_parameter_selection(0)->value, 81);
  ASSERT_EQ(m.output_slots.size(), 3u);
  const char* labels[] = {"(63Hz)", "(125Hz)", "(250Hz)"};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(m.output_slots[i].label, labels[i]);
  graph_module& length = make(41);
  // The link starts at the slot with id 125, the middle band, and not at a position in the list.
  ASSERT_NE(g.connect(m.get_module_id(), 125, length.get_module_id(), 0), nullptr);

  analysis.find_analyzer(81)->bands = {{59, 61}, {119, 121}, {239, 241}, {479, 481}};
  // The bands were changed directly in the analyzer, which tells nobody; the subscribers are
  // called by hand so that the module rebuilds its outputs.
  analysis.get_change_callbacks().call();
  EXPECT_EQ(m.get_frequencies(), (std::vector<int>{60, 120, 240, 480}));
  ASSERT_EQ(g.get_links().size(), 1u);
  // Of 60, 120, 240 and 480 the nearest to 125 is 120, so the link moves there. Left at 125 it
  // would name a slot that no longer exists.
  EXPECT_EQ(g.get_links().front().src_slot_idx, 120);
  EXPECT_NE(m.find_slot(120), nullptr);
}

TEST_F(audio_bands, levels_reach_the_outputs_scaled_and_a_disabled_analyzer_freezes_them) {
  graph_audio_analysis_module& m = module();
  audio_analysis_interface::analyzer& a = *analysis.find_analyzer(81);
  a.db_gain = 2.0;
  // An output is the level divided by the full scale, times db_gain: 1/2 * 2 = 1 and 1/8 * 2 =
  // 0.25.
  a.band_levels = {audio_analysis_interface::analyzer::full_scale / 2, 0, audio_analysis_interface::analyzer::full_scale / 8};
  m.process(0);
  EXPECT_EQ(number_of(m, 63), 1.0f) << "half the full scale with db_gain 2";
  EXPECT_EQ(number_of(m, 125), 0.0f);
  EXPECT_EQ(number_of(m, 250), 0.25f);
  a.enabled = false;
  // All levels drop to zero after the analyzer is switched off. An output that still says 1 shows
  // that the module has stopped reading them.
  a.band_levels = {0, 0, 0};
  m.process(0);
  EXPECT_EQ(number_of(m, 63), 1.0f) << "frozen";
  // Band positions count from 0 and there are three, so 3 is the first one outside; it gives 0
  // instead of reading past the end.
  EXPECT_EQ(a.get_band_value(3), 0.0) << "no such band";
}

// The levels the service measures on its input are what the module's
// outputs carry: a 500 Hz tone at 0.4 of full scale in the page's octaves.
TEST_F(audio_bands, a_tone_the_service_measures_reaches_the_output_of_its_band) {
  // The fixture's analyzer would be chosen first, so it goes before the module is made.
  analysis.remove_analyzer(81);
  const audio_analysis_interface::analyzer octaves = analysis.make_new_analyzer();
  analysis.add_analyzer(octaves);
  graph_audio_analysis_module& m = module();
  EXPECT_EQ(m.get_auto_parameter_selection(0)->value, octaves.id);
  // The service asks the function for its input and gets a sine of height 0.4 at 48000 samples a
  // second, as many frames as it wants. No sound device is involved.
  analysis.measure(
      [](int, int frames) {
        std::vector<float> samples(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
          samples[static_cast<std::size_t>(i)] = static_cast<float>(0.4 * std::sin(2.0 * 3.14159265358979 * 500.0 * i / 48000.0));
        return samples;
      },
      48000);
  m.process(0);
  // A measured level is not exact, so a tenth of the expected 0.4 is allowed either way.
  EXPECT_NEAR(number_of(m, 500), 0.4f, 0.04f);
  // The neighbours at 250 and 1000 matter most here: a little leaks into them, but it has to stay
  // far below the tone's own band.
  for (const int other : {63, 125, 250, 1000, 2000, 4000, 8000}) EXPECT_LT(number_of(m, other), 0.06f) << other;
  // TearDown removes id 81 alone, so this analyzer has to be taken away here.
  analysis.remove_analyzer(octaves.id);
}

TEST_F(audio_bands, the_element_keeps_the_frequencies_without_line_breaks_and_without_an_analyzer_they_stay) {
  graph_audio_analysis_module& m = module();
  std::ostringstream out;
  m.write(out);
  EXPECT_EQ(out.str().rfind("<graph_audio_analysis_module><frequencies><frequency>63</frequency><frequency>125"
                            "</frequency><frequency>250</frequency></frequencies><base><graph_module>",
                            0),
            0u);
  // 37 is the length of the two closing tags, so the comparison covers exactly the end of the
  // text.
  EXPECT_EQ(out.str().substr(out.str().size() - 37), "</base></graph_audio_analysis_module>");

  // The analyzer gone, a saved module keeps its frequencies.
  analysis.remove_analyzer(81);
  graph_audio_analysis_module& back = module();
  // With no analyzer left the new module starts without choices and bands. The frequencies checked
  // below can therefore come only from the text.
  EXPECT_TRUE(back.get_auto_parameter_selection(0)->items.empty());
  // 29 is the length of the opening tag. An element the module does not know is put right behind
  // it and has to be passed over whole, its inner tag included.
  std::istringstream in("<graph_audio_analysis_module><unknown><x>1</x></unknown>" + out.str().substr(29));
  back.read(in);
  EXPECT_EQ(back.get_frequencies(), (std::vector<int>{63, 125, 250}));
  ASSERT_EQ(back.output_slots.size(), 3u);
  EXPECT_EQ(back.get_auto_parameter_selection(0)->value, 81) << "the saved choice, though no analyzer has it";
  back.process(0);
  EXPECT_EQ(back.find_slot(63)->value, nullptr) << "no analyzer: nothing published";
  std::ostringstream again;
  back.write(again);
  EXPECT_EQ(again.str(), out.str());
  std::istringstream other("<graph_module>");
  back.read(other);
  // Position 0 means that the tag was looked at and the stream set back, so another reader can
  // start from it.
  EXPECT_EQ(other.tellg(), 0) << "another element is left unread";
}

// ---- MIDI input ----

class midi_input : public device_modules {
 protected:
  // The four int parameters have the ids 0 to 3 in the order of the arguments. A message has to
  // agree with all of them to count.
  graph_midi_input_module& module(int universe, int command, int channel, int key) {
    auto& m = static_cast<graph_midi_input_module&>(make(1101));
    const int values[] = {universe, command, channel, key};
    for (int id = 0; id < 4; ++id) m.get_auto_parameter_int(id)->value = values[id];
    return m;
  }
};

TEST_F(midi_input, a_matching_message_is_latched_until_the_next_step) {
  graph_midi_input_module& m = module(1, 176, 0, 7);
  m.process(0);
  // Output 1 says 1 although no message came: the first step announces the starting value, and the
  // second goes back to 0.
  EXPECT_EQ(number_of(m, 0), 0.0f) << "a new module's first step gives 0";
  EXPECT_EQ(number_of(m, 1), 1.0f);
  m.process(0);
  EXPECT_EQ(number_of(m, 1), 0.0f);

  // Each of these four messages differs from the module's settings in one field: channel,
  // universe, command and key in turn. A field left out of the comparison would let one of them
  // through.
  m.on_midi_message(1, 176, 1, 7, 0.5);
  m.on_midi_message(2, 176, 0, 7, 0.5);
  m.on_midi_message(1, 144, 0, 7, 0.5);
  m.on_midi_message(1, 176, 0, 8, 0.5);
  m.process(0);
  EXPECT_EQ(number_of(m, 1), 0.0f) << "no message matched";
  m.on_midi_message(1, 176, 0, 7, 0.5);
  // Both matches arrive between two steps. The module holds one value, so the later 0.25 replaces
  // 0.5, and a single step reports them together.
  m.on_midi_message(1, 176, 0, 7, 0.25);
  m.process(0);
  EXPECT_EQ(number_of(m, 0), 0.25f) << "the second of two matches";
  EXPECT_EQ(number_of(m, 1), 1.0f);

  // Without an int parameter 3 nothing matches.
  graph_midi_input_module& keyless = module(1, 176, 0, 7);
  // Uses up the first step's 1 on output 1, so that a 1 seen later could come only from a message.
  keyless.process(0);
  keyless.clear_auto_parameters();
  for (int id = 0; id < 3; ++id)
    keyless.add_auto_parameter(std::make_unique<auto_parameter_int>("p", id, id == 1 ? 176 : id, 0, 0, 255));
  keyless.add_auto_parameter(std::make_unique<auto_parameter_float>("Key", 3, 7.0f, 0.0f, 0.0f, 255.0f));
  keyless.on_midi_message(1, 176, 0, 7, 0.5);
  keyless.process(0);
  EXPECT_EQ(number_of(keyless, 1), 0.0f);
}

}  // namespace
}  // namespace oxel::graph
