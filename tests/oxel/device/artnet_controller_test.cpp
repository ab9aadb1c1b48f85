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
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "oxel/io/artnet.h"
#include "oxel/io/dmx/dmx_value.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_internal.h"
#include "oxel/socket/network_adapter_manager.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/free_ports.h"

namespace oxel::io {
namespace {

constexpr const char* controller_address = "127.0.0.2";
constexpr const char* loopback_broadcast = "127.255.255.255";

// The loopback interface as the machine's only adapter, 127.0.0.1/8, named
// `name` with the system index `index` (-1: looked up by name).
class fake_adapter {
 public:
  explicit fake_adapter(const std::string& name = "lo", int index = -1) {
    previous_ = socket::detail::set_system_query([name, index] {
      socket::detail::system_adapter lo;
      lo.description = lo.name = name;
      lo.index = index;
      lo.addresses.push_back({"127.0.0.1", "255.0.0.0"});
      return std::optional<std::vector<socket::detail::system_adapter>>(std::vector{lo});
    });
    singleton<socket::network_adapter_manager>::get_instance()->refresh();
  }
  ~fake_adapter() {
    socket::detail::set_system_query(previous_);
    singleton<socket::network_adapter_manager>::get_instance()->refresh();
  }
  fake_adapter(const fake_adapter&) = delete;
  fake_adapter& operator=(const fake_adapter&) = delete;
  static int subnet() {
    for (const auto& a : singleton<socket::network_adapter_manager>::get_instance()->get_adapters())
      if (a.address == "127.0.0.1") return static_cast<int>(a.subnet);
    return 0;
  }

 private:
  socket::detail::system_query previous_;
};

sockaddr_in address_of(const char* address, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = inet_addr(address);
  return a;
}

struct datagram {
  std::string bytes;
  std::string source;
  int source_port = 0;
};

// A controller's socket on one address and the node's port.
class controller_socket {
 public:
  controller_socket(const char* address, int port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    const int on = 1;
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    int buffer = 4 << 20;
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    const sockaddr_in a = address_of(address, port);
    if (::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) fd_.reset();
  }
  bool is_bound() const { return static_cast<bool>(fd_); }
  void send(const std::string& bytes, const char* to, int port) const {
    const sockaddr_in a = address_of(to, port);
    ::sendto(fd_.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  // The next datagram within the time, none when nothing came.
  std::optional<datagram> next(int timeout_ms = 5000) const {
    pollfd p{fd_.get(), POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    std::vector<char> buffer(2048);
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(fd_.get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0) return std::nullopt;
    return datagram{std::string(buffer.data(), static_cast<std::size_t>(n)), inet_ntoa(from.sin_addr),
                    ntohs(from.sin_port)};
  }
  // The next datagram with this opcode, skipping others.
  std::optional<datagram> next_with_opcode(int opcode, int timeout_ms = 5000) const {
    for (;;) {
      std::optional<datagram> d = next(timeout_ms);
      if (!d) return d;
      if (d->bytes.size() >= 10 && (static_cast<unsigned char>(d->bytes[8]) | static_cast<unsigned char>(d->bytes[9]) << 8) == opcode)
        return d;
    }
  }

 private:
  test::raw_fd fd_;
};

// ArtPoll as a controller sends it: ID, OpPoll, version 14, flags, priority.
std::string art_poll(unsigned char flags) {
  std::string d("Art-Net\0", 8);
  d += std::string{'\x00', '\x20', '\x00', '\x0e'};
  d.push_back(static_cast<char>(flags));
  d.push_back('\0');
  return d;
}

// ArtDmx: ID, OpDmx, version 14, sequence, physical, SubUni, Net, length (big-endian), data.
std::string art_dmx(int universe, const std::vector<unsigned char>& data, unsigned char sequence = 0) {
  std::string d("Art-Net\0", 8);
  d += std::string{'\x00', '\x50', '\x00', '\x0e'};
  d.push_back(static_cast<char>(sequence));
  d.push_back('\0');
  d.push_back(static_cast<char>(universe & 0xFF));
  d.push_back(static_cast<char>(universe >> 8 & 0x7F));
  d.push_back(static_cast<char>(data.size() >> 8));
  d.push_back(static_cast<char>(data.size() & 0xFF));
  d.append(data.begin(), data.end());
  return d;
}

// A frame whose every channel differs from its neighbours and from the
// same channel of the other universes.
std::vector<unsigned char> frame_of(int universe, int seed = 0) {
  std::vector<unsigned char> data(512);
  for (int c = 0; c < 512; ++c) data[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c * 7 + universe * 31 + seed);
  return data;
}

constexpr int op_poll_reply = 0x2100, op_dmx = 0x5000;

// The ports a controller patches from an ArtPollReply: NumPorts (bytes 172,
// 173, big-endian, at most 4) and each port's PortTypes byte (174 on).
struct offered_ports {
  int inputs = 0, outputs = 0;
};
offered_ports ports_of(const std::string& reply) {
  offered_ports p;
  if (reply.size() < 178) return p;
  const int count = std::min(4, static_cast<unsigned char>(reply[172]) << 8 | static_cast<unsigned char>(reply[173]));
  for (int i = 0; i < count; ++i) {
    const auto type = static_cast<unsigned char>(reply[174 + static_cast<std::size_t>(i)]);
    if (type & 0x80) ++p.outputs;
    if (type & 0x40) ++p.inputs;
  }
  return p;
}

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
      EXPECT_EQ(reply->bytes.size(), 238u);
      EXPECT_EQ(reply->source, "127.0.0.1");
      EXPECT_EQ(reply->source_port, port_) << "the reply leaves from the node's port";
      EXPECT_EQ(reply->bytes.substr(10, 4), std::string("\x7f\x00\x00\x01", 4)) << "the node's address";
      const offered_ports offered = ports_of(reply->bytes);
      EXPECT_EQ(offered.inputs, 1);
      EXPECT_EQ(offered.outputs, 1);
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

}  // namespace
}  // namespace oxel::io
