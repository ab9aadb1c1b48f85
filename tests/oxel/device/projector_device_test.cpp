// The projectors' status queries: the base's "every kind", and the byte
// queries one protocol sends to a peer of the test's own.
#include "oxel/io/projector/viewsonic_projector_device.h"
#include "oxel/io/projector/panasonic_projector_device.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace oxel::io::projector {
namespace {

// A listener on 127.0.0.1 (port 0) that accepts one connection and keeps what it reads.
class projector_peer {
 public:
  projector_peer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~projector_peer() {
    if (peer_ >= 0) ::close(peer_);
    ::close(listener_);
  }
  int port() const { return port_; }
  // Accepts (once) and reads until `count` bytes came or 5 s passed.
  std::string read(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received_.size() < count && std::chrono::steady_clock::now() < deadline) {
      const int fd = peer_ >= 0 ? peer_ : listener_;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      if (peer_ < 0) {
        peer_ = ::accept(listener_, nullptr, nullptr);
        continue;
      }
      char buffer[256];
      const ssize_t n = ::recv(peer_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }

 private:
  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
  std::string received_;
};

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(projector_device, every_kind_is_asked_in_turn) {
  struct recording : projector_device {
    std::vector<int> kinds;
    void request_status(int kind) override {
      kinds.push_back(kind);
      projector_device::request_status(kind);
    }
  } device;
  device.request_status(9);
  EXPECT_EQ(device.kinds, (std::vector<int>{9, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(device.is_connected()) << "no client";
}

TEST(projector_device, status_queries_reach_the_projector_once_per_kind_and_interval) {
  projector_peer peer;
  viewsonic_projector_device device;
  device.request_status(0);  // not connected: nothing, and nothing remembered
  EXPECT_EQ(device.last_query_kind, 9);
  device.connect("127.0.0.1", peer.port());
  // The listener's backlog completes the connection before it is accepted.
  for (int look = 0; look < 250 && !device.is_connected(); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(device.is_connected());
  const std::string power = bytes({0x07, 0x14, 0x00, 0x05, 0x00, 0x34, 0x00, 0x00, 0x11, 0x00, 0x5E});
  const std::string lamp = bytes({0x07, 0x14, 0x00, 0x05, 0x00, 0x34, 0x00, 0x00, 0x15, 0x01, 0x63});
  device.request_status(0);
  device.request_status(0);  // within 200 ms, and the same kind
  device.request_status(1);  // no query of its own
  EXPECT_EQ(device.last_query_kind, 0);
  device.last_query_time -= 201;  // as if 201 ms had passed
  device.request_status(2);
  // The client sends a line feed after each message (its terminator is empty).
  EXPECT_EQ(peer.read(24), power + "\n" + lamp + "\n") << "the power query once, then the lamp query";
  device.disconnect();
}

// A greeting counts as a connection for 6 s; after that the client must be connected.
TEST(projector_device, a_panasonic_projector_counts_as_connected_for_six_seconds_after_its_greeting) {
  test::fake_clock clock;
  timing::set_time_source(clock.function());
  panasonic_projector_device device;
  EXPECT_FALSE(device.is_connected()) << "no greeting, no client";
  device.on_greeting();
  clock.advance_ms(5000);
  EXPECT_TRUE(device.is_connected()) << "5 s after the greeting, without a client";
  clock.advance_ms(2000);
  EXPECT_FALSE(device.is_connected()) << "7 s after, without a client";
  projector_peer peer;
  device.connect("127.0.0.1", peer.port());
  for (int look = 0; look < 250 && !device.is_connected(); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(device.is_connected()) << "7 s after, with a connected client";
  device.disconnect();
  timing::set_time_source(nullptr);
}

}  // namespace
}  // namespace oxel::io::projector
