// The Art-Net node as a controller on the network sees it: the test plays a
// controller at 127.0.0.2 with two sockets on the node's port, one for its
// own address and one for the loopback broadcast address 127.255.255.255,
// both shared as a controller on the same machine shares port 6454. It finds
// the node by broadcast poll, patches the ports the reply offers, and trades
// DMX with it both by broadcast and by unicast.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/io/artnet.h"
#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/dmx_value.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "tests/oxel/device/artnet_controller.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/free_ports.h"

namespace oxel::io {
namespace {

using namespace test_controller;

class artnet_controller : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = test::free_port();
    ASSERT_NE(port_, 0);
    own_ = std::make_unique<controller_socket>(controller_address, port_);
    broadcasts_ = std::make_unique<controller_socket>(loopback_broadcast, port_);
    ASSERT_TRUE(own_->is_bound() && broadcasts_->is_bound());
    node_ = std::make_unique<artnet>();
  }
  void TearDown() override { node_.reset(); }
  void start(int port) {
    node_->start(fake_adapter::subnet(), port);
    ASSERT_TRUE(node_->is_running());
  }
  bool wait_for_packets(std::uint64_t count) {
    return test::wait_until([&] { return node_->get_received_packet_count() >= count; }, 10000);
  }
  bool universe_holds(int universe, const std::vector<unsigned char>& data) const {
    for (int c = 0; c < 512; ++c)
      if (node_->get_received_value(universe, c) != data[static_cast<std::size_t>(c)]) return false;
    return true;
  }

  int port_ = 0;
  std::unique_ptr<controller_socket> own_, broadcasts_;
  std::unique_ptr<artnet> node_;
};

class artnet_controller_on_lo : public artnet_controller {
  fake_adapter adapter_;
};

// Flags as controllers send them: 0x00, 0x02 (replies on change) and 0x06
// (diagnostics too) leave bit 0 clear: the reply is broadcast; 0x01 asks it
// of the poll's sender. Each poll, sent by broadcast, gets its own reply.
TEST_F(artnet_controller_on_lo, finds_the_node_by_broadcast_poll_and_patches_an_input_and_an_output) {
  start(port_);
  for (const unsigned char flags : {0x00, 0x02, 0x06, 0x01}) {
    for (int poll = 0; poll < 10; ++poll) {
      own_->send(art_poll(flags), loopback_broadcast, port_);
      const controller_socket& where = (flags & 1) != 0 ? *own_ : *broadcasts_;
      const std::optional<datagram> reply = where.next_with_opcode(op_poll_reply);
      ASSERT_TRUE(reply) << "no reply to poll " << poll << " with flags " << int(flags);
      EXPECT_EQ(reply->bytes.size(), 239u);
      EXPECT_EQ(reply->source, "127.0.0.1");
      EXPECT_EQ(reply->source_port, port_) << "the reply leaves from the node's port";
      EXPECT_EQ(reply->bytes.substr(10, 4), std::string("\x7f\x00\x00\x01", 4)) << "the node's address";
      const offered_ports offered = ports_of(reply->bytes);
      EXPECT_EQ(offered.inputs, std::set<int>{0}) << "a node that uses no universe offers universe 0";
      EXPECT_EQ(offered.outputs, std::set<int>{0});
    }
  }
  EXPECT_FALSE(own_->next(50)) << "one reply per poll";
}

TEST_F(artnet_controller_on_lo, dmx_reaches_the_node_by_broadcast_and_by_unicast_full_frames_on_several_universes) {
  start(port_);
  const std::vector<int> universes = {0, 1, 255, 256, 4097, 32767};
  std::uint64_t sent = 0;
  const std::vector<std::pair<const char*, int>> ways = {{loopback_broadcast, 0}, {"127.0.0.1", 100}};
  for (const auto& [destination, seed] : ways) {
    for (const int u : universes) own_->send(art_dmx(u, frame_of(u, seed)), destination, port_);
    sent += universes.size();
    ASSERT_TRUE(wait_for_packets(sent)) << destination;
    for (const int u : universes) EXPECT_TRUE(universe_holds(u, frame_of(u, seed))) << destination << " universe " << u;
  }
  EXPECT_EQ(node_->get_received_value(2, 0), 0) << "a universe no frame named";
}

TEST_F(artnet_controller_on_lo, the_node_sends_full_frames_from_its_port_and_does_not_take_its_own_back) {
  node_->set_server_enabled(true);
  std::int64_t now = 1000000;
  node_->set_clock([&now] { return now; });
  start(port_);
  const std::optional<datagram> poll = broadcasts_->next();
  ASSERT_TRUE(poll);
  EXPECT_EQ(poll->source_port, port_) << "the poll leaves from the node's port";

  const std::vector<int> universes = {0, 7, 300, 32767};
  for (const int u : universes) {
    const std::vector<unsigned char> data = frame_of(u);
    for (int c = 0; c < 512; ++c) {
      dmx::dmx_value v;
      v.dmx_channel = c;
      v.max_value = 255;
      v.value = data[static_cast<std::size_t>(c)] + 0.25;  // clear of any rounding
      node_->queue_dmx_write(u, v);
    }
  }
  node_->update();
  for (const int u : universes) {
    const std::optional<datagram> dmx = broadcasts_->next_with_opcode(op_dmx);
    ASSERT_TRUE(dmx) << "universe " << u;
    EXPECT_EQ(dmx->source_port, port_);
    EXPECT_EQ(static_cast<unsigned char>(dmx->bytes[14]) | static_cast<unsigned char>(dmx->bytes[15]) << 8, u);
    const std::vector<unsigned char> data = frame_of(u);
    EXPECT_EQ(dmx->bytes.substr(18), std::string(data.begin(), data.end())) << "universe " << u;
  }
  // A frame the controller sends after them arrives; the node's own before it were dropped.
  own_->send(art_dmx(9, frame_of(9)), "127.0.0.1", port_);
  ASSERT_TRUE(wait_for_packets(1));
  EXPECT_EQ(node_->get_received_packet_count(), 1u);
  EXPECT_EQ(node_->get_received_value(0, 1), 0);
}

// A controller that patches from the replies: it polls, notes the output
// ports each reply offers, and sends a universe only to the nodes that
// offer it. The node listens to 0, 1, 2 and 17 by each road the program
// gives: the universes the Art-Net page monitors, or else its fixtures'
// inputs and the Art-Net mappings.
TEST_F(artnet_controller_on_lo, a_controller_sending_only_where_the_replies_offer_reaches_every_universe_listened_to) {
  const std::vector<int> listened = {0, 1, 2, 17};
  mapping::mapping_manager& mappings = *singleton<mapping::mapping_manager>::get_instance();
  mappings.remove_all_mappings();
  const auto map_universe = [&mappings](int universe) {
    mapping::mapping_data m;
    m.external_device_type = "Art-Net";
    m.local_event.id = 4242;
    m.external_event = artnet::describe_external_event();
    dynamic_cast<auto_parameter_int&>(*m.external_event.parameters.at(0)).value = universe;
    mappings.add_mapping(std::move(m));
  };
  struct road {
    const char* what;
    std::function<void(artnet&)> set_up;
  };
  const road roads[] = {
      {"the page's universes", [](artnet& node) { node.set_universe_filter("0-2, 17"); }},
      {"fixture inputs and mappings",
       [&map_universe](artnet& node) {
         std::lock_guard lock(node.get_fixture_lock());
         for (const int u : {0, 17}) {
           auto fixture = std::make_unique<dmx::artnet_fixture>(u + 1, "input", u);
           fixture->set_io_mode(dmx::io_mode_input, 1);
           node.get_fixture_manager().fixtures.push_back(std::move(fixture));
         }
         map_universe(1);
         map_universe(2);
       }},
  };
  for (const road& r : roads) {
    node_ = std::make_unique<artnet>();
    r.set_up(*node_);
    start(port_);
    node_->update();  // a frame of the program: the node works out its ports
    own_->send(art_poll(0x00), loopback_broadcast, port_);
    std::map<std::string, std::set<int>> patch;  // node address: universes it takes
    for (std::optional<datagram> reply = broadcasts_->next_with_opcode(op_poll_reply); reply;
         reply = broadcasts_->next_with_opcode(op_poll_reply, 200)) {
      EXPECT_EQ(reply->bytes.size(), 239u) << r.what;
      for (const int u : ports_of(reply->bytes).outputs) patch[reply->source].insert(u);
    }
    ASSERT_EQ(patch.size(), 1u) << r.what << ": one node replied";
    EXPECT_EQ(patch.begin()->second, std::set<int>(listened.begin(), listened.end())) << r.what;
    std::uint64_t sent = 0;
    for (const auto& [address, universes] : patch)
      for (const int u : universes) {
        own_->send(art_dmx(u, frame_of(u, 5)), address.c_str(), port_);
        ++sent;
      }
    ASSERT_TRUE(wait_for_packets(sent))
        << r.what << ": frames taken " << node_->get_received_packet_count() << " of " << sent;
    for (const int u : listened) EXPECT_TRUE(universe_holds(u, frame_of(u, 5))) << r.what << ", universe " << u;
    mappings.remove_all_mappings();
  }
}

// Bursts stay within the node's receive buffer, as a controller's frames
// at their rate do; what counts is that every frame is taken, in order.
TEST_F(artnet_controller_on_lo, takes_ten_thousand_frames_without_loss) {
  start(port_);
  constexpr int frames = 10000, burst = 100, universes = 4;
  for (int k = 0; k < frames; k += burst) {
    for (int i = k; i < k + burst; ++i)
      own_->send(art_dmx(i % universes, frame_of(i % universes, i), static_cast<unsigned char>(i % 255 + 1)),
                 i % 2 == 0 ? loopback_broadcast : "127.0.0.1", port_);
    ASSERT_TRUE(wait_for_packets(static_cast<std::uint64_t>(k + burst)))
        << "frames taken: " << node_->get_received_packet_count() << " of " << k + burst;
  }
  EXPECT_EQ(node_->get_received_packet_count(), static_cast<std::uint64_t>(frames));
  for (int u = 0; u < universes; ++u)
    EXPECT_TRUE(universe_holds(u, frame_of(u, frames - universes + u))) << "the last frame of universe " << u;
}

// An interface the system knows under another index: only datagrams for its
// address or its broadcast address are its own; one for another address of
// the machine came in elsewhere.
class artnet_controller_on_other_interface : public artnet_controller {
  fake_adapter adapter_{"eth9", 9999};
};

TEST_F(artnet_controller_on_other_interface, keeps_only_what_is_addressed_to_its_interface) {
  start(port_);
  own_->send(art_dmx(1, frame_of(1, 1)), "127.0.0.3", port_);
  own_->send(art_dmx(2, frame_of(2)), "127.0.0.1", port_);
  own_->send(art_dmx(3, frame_of(3)), loopback_broadcast, port_);
  ASSERT_TRUE(wait_for_packets(2));
  own_->send(art_poll(0x01), "127.0.0.3", port_);
  own_->send(art_poll(0x01), "127.0.0.1", port_);
  ASSERT_TRUE(own_->next_with_opcode(op_poll_reply));
  EXPECT_EQ(node_->get_received_packet_count(), 2u);
  EXPECT_EQ(node_->get_received_value(1, 0), 0) << "the frame for 127.0.0.3";
  EXPECT_TRUE(universe_holds(2, frame_of(2)));
  EXPECT_TRUE(universe_holds(3, frame_of(3)));
  EXPECT_FALSE(own_->next(50)) << "no reply to the poll for 127.0.0.3";
}

// The node's own port, 6454, as a loaded project uses it.
class artnet_default_port : public ::testing::Test {
  fake_adapter adapter_;
};

TEST_F(artnet_default_port, answers_a_broadcast_poll_and_sends_from_6454) {
  controller_socket own(controller_address, 6454), broadcasts(loopback_broadcast, 6454);
  ASSERT_TRUE(own.is_bound() && broadcasts.is_bound());
  artnet node;
  node.start(fake_adapter::subnet(), -1);
  ASSERT_TRUE(node.is_running());
  own.send(art_poll(0x00), loopback_broadcast, 6454);
  const std::optional<datagram> reply = broadcasts.next_with_opcode(op_poll_reply);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->source_port, 6454);
  own.send(art_dmx(5, frame_of(5)), loopback_broadcast, 6454);
  ASSERT_TRUE(test::wait_until([&] { return node.get_received_packet_count() == 1; }));
  EXPECT_EQ(node.get_received_value(5, 511), frame_of(5)[511]);
}

// A test run gives the copies of the program a nodes' port of their own: a
// node started on no port of its own binds it, answers and sends from it; a
// port out of range restores 6454.
class artnet_nodes_port : public ::testing::Test {
 protected:
  void TearDown() override { artnet::set_nodes_port(artnet::default_port); }
  fake_adapter adapter_;
};

TEST_F(artnet_nodes_port, a_node_started_on_no_port_binds_and_answers_on_the_nodes_port) {
  const int port = test::free_port();
  ASSERT_NE(port, 0);
  controller_socket own(controller_address, port), broadcasts(loopback_broadcast, port);
  ASSERT_TRUE(own.is_bound() && broadcasts.is_bound());
  artnet::set_nodes_port(port);
  artnet node;
  node.start(fake_adapter::subnet(), -1);
  ASSERT_TRUE(node.is_running());
  EXPECT_EQ(node.get_port(), port);
  own.send(art_poll(0x00), loopback_broadcast, port);
  const std::optional<datagram> reply = broadcasts.next_with_opcode(op_poll_reply);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->source_port, port);
  own.send(art_dmx(7, frame_of(7)), loopback_broadcast, port);
  ASSERT_TRUE(test::wait_until([&] { return node.get_received_packet_count() == 1; }));
  EXPECT_EQ(node.get_received_value(7, 0), frame_of(7)[0]);
}

TEST_F(artnet_nodes_port, a_port_out_of_range_restores_the_protocol_s) {
  for (const int wrong : {0, -1, 65536}) {
    artnet::set_nodes_port(47010);
    artnet::set_nodes_port(wrong);
    EXPECT_EQ(artnet::get_nodes_port(), artnet::default_port) << wrong;
  }
}

}  // namespace
}  // namespace oxel::io
