#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Plain POSIX endpoints on the loopback interface, used as the far side of
// the framework's sockets in tests.
namespace oxel::test {

// Polls `condition` every 5 ms until it holds or `timeout_ms` has passed
// (at most timeout_ms / 5 + 1 rounds); returns its last value.
inline bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (int round = 0; round <= timeout_ms / 5; ++round) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// A host name that no lookup answers and none sends a query for: its one
// label is longer than the 63 bytes a DNS name allows, so the system's
// resolver refuses it before asking a server. A name merely unknown would go
// to the network's name server.
inline std::string unresolvable_host_name() { return std::string(64, 'x'); }

inline sockaddr_in loopback_address(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

inline int local_port_of(int fd) {
  sockaddr_in a{};
  socklen_t size = sizeof(a);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
  return ntohs(a.sin_port);
}

// Owns one descriptor.
class raw_fd {
 public:
  raw_fd() = default;
  explicit raw_fd(int fd) : fd_(fd) {}
  raw_fd(raw_fd&& other) noexcept : fd_(other.release()) {}
  raw_fd& operator=(raw_fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~raw_fd() { reset(); }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A listening TCP socket on 127.0.0.1 and a free port.
inline raw_fd listen_on_loopback() {
  raw_fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = loopback_address(0);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd.get(), 16) != 0)
    return raw_fd();
  return fd;
}

inline raw_fd connect_to_loopback(int port) {
  raw_fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = loopback_address(port);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return raw_fd();
  return fd;
}

// Both ends of one loopback TCP connection.
struct tcp_pair {
  raw_fd client;
  raw_fd accepted;
};

inline tcp_pair make_tcp_pair() {
  tcp_pair pair;
  raw_fd listener = listen_on_loopback();
  if (!listener) return pair;
  pair.client = connect_to_loopback(local_port_of(listener.get()));
  pair.accepted = raw_fd(::accept(listener.get(), nullptr, nullptr));
  return pair;
}

// A UDP socket bound to 127.0.0.1 on `port` (0: a free one); empty when the port is taken.
inline raw_fd bind_udp_on_loopback(int port) {
  raw_fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in a = loopback_address(port);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return raw_fd();
  return fd;
}

inline bool send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  for (int round = 0; round < 100000 && sent < bytes.size(); ++round) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return sent == bytes.size();
}

// Reads what arrives within `timeout_ms` until `enough` holds for the bytes so far.
inline std::string read_until(int fd, const std::function<bool(const std::string&)>& enough, int timeout_ms = 5000) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[65536];
  for (int round = 0; round < 100000 && !enough(bytes); ++round) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

inline std::string read_bytes(int fd, std::size_t count, int timeout_ms = 5000) {
  return read_until(fd, [count](const std::string& b) { return b.size() >= count; }, timeout_ms);
}

}  // namespace oxel::test

namespace oxel::test {

// Whether this machine delivers multicast on the loopback interface, tried
// with plain sockets; `why` says what failed.
inline bool loopback_multicast_works(const char* group, std::string& why) {
  raw_fd receiver(::socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(receiver.get(), reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) {
    why = "cannot bind a datagram socket";
    return false;
  }
  ip_mreq membership{};
  membership.imr_multiaddr.s_addr = inet_addr(group);
  membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  if (::setsockopt(receiver.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0) {
    why = "joining a multicast group on the loopback interface is refused";
    return false;
  }
  raw_fd sender(::socket(AF_INET, SOCK_DGRAM, 0));
  in_addr loopback{};
  loopback.s_addr = htonl(INADDR_LOOPBACK);
  ::setsockopt(sender.get(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof(loopback));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(local_port_of(receiver.get())));
  to.sin_addr.s_addr = inet_addr(group);
  if (::sendto(sender.get(), "probe", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 5) {
    why = "sending to a multicast group over the loopback interface fails";
    return false;
  }
  pollfd p{receiver.get(), POLLIN, 0};
  if (::poll(&p, 1, 1000) <= 0) {
    why = "multicast sent over the loopback interface does not come back";
    return false;
  }
  return true;
}

}  // namespace oxel::test
