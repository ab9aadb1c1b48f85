#pragma once
// A controller on the network as the Art-Net tests play it: the loopback
// interface as the machine's only adapter, the controller's sockets on the
// node's port, and the packets it sends, written as the protocol gives them.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_internal.h"
#include "oxel/socket/network_adapter_manager.h"
#include "tests/oxel/socket/loopback.h"

namespace oxel::io::test_controller {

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

inline sockaddr_in address_of(const char* address, int port) {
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
inline std::string art_poll(unsigned char flags) {
  std::string d("Art-Net\0", 8);
  d += std::string{'\x00', '\x20', '\x00', '\x0e'};
  d.push_back(static_cast<char>(flags));
  d.push_back('\0');
  return d;
}

// ArtDmx: ID, OpDmx, version 14, sequence, physical, SubUni, Net, length (big-endian), data.
inline std::string art_dmx(int universe, const std::vector<unsigned char>& data, unsigned char sequence = 0) {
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
inline std::vector<unsigned char> frame_of(int universe, int seed = 0) {
  std::vector<unsigned char> data(512);
  for (int c = 0; c < 512; ++c) data[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c * 7 + universe * 31 + seed);
  return data;
}

constexpr int op_poll_reply = 0x2100, op_dmx = 0x5000;

// The ports a controller patches from an ArtPollReply: NumPorts (bytes 172,
// 173, big-endian, at most 4), each port's PortTypes byte (174 on: 0x80 an
// output, which takes DMX from the network, 0x40 an input, which sends it),
// and its universe from NetSwitch (18), SubSwitch (19) and the port's SwOut
// (190 on) or SwIn (186 on).
struct offered_ports {
  std::set<int> outputs, inputs;
};
inline offered_ports ports_of(const std::string& reply) {
  offered_ports p;
  if (reply.size() < 194) return p;
  const auto byte = [&reply](std::size_t at) { return static_cast<unsigned char>(reply[at]); };
  const int count = std::min(4, byte(172) << 8 | byte(173));
  const int high = (byte(18) & 0x7F) << 8 | (byte(19) & 0x0F) << 4;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    if (byte(174 + i) & 0x80) p.outputs.insert(high | (byte(190 + i) & 0x0F));
    if (byte(174 + i) & 0x40) p.inputs.insert(high | (byte(186 + i) & 0x0F));
  }
  return p;
}

}  // namespace oxel::io::test_controller
