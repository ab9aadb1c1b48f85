#pragma once
// A projector of the test's own on 127.0.0.1 (port 0): it accepts every
// connection, greets each with a text of the test's choosing, keeps all it
// reads and answers when told.
//
// Clients a device gave up live on in the process's collector for a while,
// sending what they still hold. The peer answers the connection that spoke
// last, and outlives every collected client, so that a late connection of an
// old client neither takes a reply nor reaches the next test's peer on a
// reused port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "oxel/io/projector/projector_device.h"
#include "oxel/socket/tcp_client_garbage_collector.h"
#include "tests/support/eventually.h"

namespace oxel::io::projector::test {

inline std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s.push_back(static_cast<char>(v));
  return s;
}

class projector_peer {
 public:
  explicit projector_peer(std::string greeting = std::string()) : greeting_(std::move(greeting)) { listen_on(0); }
  ~projector_peer() {
    oxel::test::eventually(
        [] { return socket::tcp_client_garbage_collector::get_instance()->get_waiting_count() == 0; });
    for (const int fd : connections_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  int port() const { return port_; }
  int accepted() const { return accepted_; }
  // Connections accepted and not yet seen closed by the client.
  int open_connections() const { return static_cast<int>(connections_.size()); }
  const std::string& received() const { return received_; }

  // Takes new connections and what arrived, without waiting.
  void pump() {
    pollfd listen{listener_, POLLIN, 0};
    while (listener_ >= 0 && ::poll(&listen, 1, 0) > 0) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) break;
      connections_.push_back(fd);
      ++accepted_;
      if (!greeting_.empty()) ::send(fd, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
    }
    for (auto fd = connections_.begin(); fd != connections_.end();) {
      pollfd p{*fd, POLLIN, 0};
      char buffer[512];
      // Only a read that found the end of the stream closes: bytes that came
      // in after the first look are read at the next pump, not thrown away
      // (closing over unread bytes resets the client's connection).
      ssize_t n = -1;
      while (::poll(&p, 1, 0) > 0 && (n = ::recv(*fd, buffer, sizeof buffer, 0)) > 0) {
        received_.append(buffer, static_cast<std::size_t>(n));
        last_speaker_ = *fd;
      }
      if (n == 0) {
        if (last_speaker_ == *fd) last_speaker_ = -1;
        ::close(*fd);
        fd = connections_.erase(fd);
      } else {
        ++fd;
      }
    }
  }
  // Answers the connection that sent the last bytes; the newest when none did.
  void send(const std::string& text) {
    ASSERT_FALSE(connections_.empty());
    const int to = last_speaker_ >= 0 ? last_speaker_ : connections_.back();
    ::send(to, text.data(), text.size(), MSG_NOSIGNAL);
  }
  // Closes every connection, as a projector that replies and hangs up.
  void close_all() {
    for (const int fd : connections_) ::close(fd);
    connections_.clear();
    last_speaker_ = -1;
  }
  // A projector switched off: every connection closed, new ones refused.
  void go_away() {
    close_all();
    ::close(listener_);
    listener_ = -1;
  }
  // Back on its old port.
  void come_back() { listen_on(port_); }

 private:
  void listen_on(int port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }

  std::string greeting_;
  int listener_ = -1;
  int port_ = 0;
  int accepted_ = 0;
  std::vector<int> connections_;
  int last_speaker_ = -1;
  std::string received_;
};

// Steps the device and the peer until the condition holds (bounded).
template <typename F>
bool drive(projector_device& device, projector_peer& peer, F condition) {
  return oxel::test::eventually([&] {
    bool changed = false;
    device.update(changed);
    peer.pump();
    return condition();
  });
}

// Until the peer has received `count` bytes; then takes them.
inline std::string receive(projector_device& device, projector_peer& peer, std::size_t count,
                           std::size_t& taken) {
  drive(device, peer, [&] { return peer.received().size() >= taken + count; });
  const std::string part = peer.received().substr(std::min(taken, peer.received().size()), count);
  taken += part.size();
  return part;
}

// A device made active and pointed at the peer.
inline void aim(projector_device& device, const projector_peer& peer) {
  device.active = true;
  device.set_tcp_address_and_port("127.0.0.1", peer.port());
  device.connect();
}

}  // namespace oxel::io::projector::test
