/*
 * A single background thread waits on the listening socket until a client connects, then on that
 * connection until it closes. Received bytes are cut into messages at the terminator; each one
 * that parses is stored under a mutex and then handed to the script, which can reply over the same
 * connection. Tests see the stored requests as copies.
 */
#pragma once

// A stand-in for the conversion helper program on loopback TCP: it records
// every request it receives and answers through a script.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/socket/identity_marker.h"
#include "tests/support/free_ports.h"

namespace oxel::test {


// The port stays 0 in the zeroed address, so the kernel picks a free one at bind; getsockname
// reads it back into `port`.
inline int listening_socket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Stands in for the helper: records every request and answers through the
// test's script, which runs on the stand-in's thread.
class fake_helper {
 public:
  using script = std::function<void(const media::helper_message::message& request, fake_helper& helper)>;

  explicit fake_helper(script respond) : respond_(std::move(respond)) {
    // The socket listens before the thread starts, so a client connecting right after construction
    // waits in the backlog.
    listener_ = listening_socket(port_);
    ::listen(listener_, 4);
    thread_ = std::thread([this] { run(); });
  }
  ~fake_helper() {
    stop_ = true;
    // Joined before the sockets close, since run() still polls them until it sees `stop_`.
    thread_.join();
    if (connection_ >= 0) ::close(connection_);
    ::close(listener_);
  }

  int port() const { return port_; }
  void send(std::int32_t id, std::int32_t type, const std::string& value = "", const std::string& payload = "") {
    send_raw(media::helper_message::build_message(id, type, value, payload) + media::helper_message::message_terminator);
  }
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the test process.
  void send_raw(const std::string& bytes) { ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  std::vector<media::helper_message::message> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int count(std::int32_t type) {
    int n = 0;
    for (const media::helper_message::message& m : requests()) n += m.type == type ? 1 : 0;
    return n;
  }

 private:
  void run() {
    std::string pending;
    const std::string probe = "?" + std::string(socket::identity_marker);
    while (!stop_) {
      pollfd fd{connection_ >= 0 ? connection_ : listener_, POLLIN, 0};
      // The 5 ms timeout lets an idle loop notice `stop_`.
      if (::poll(&fd, 1, 5) <= 0) continue;
      if (connection_ < 0) {
        connection_ = ::accept(listener_, nullptr, nullptr);
        continue;
      }
      char buffer[65536];
      const ssize_t got = ::recv(connection_, buffer, sizeof buffer, 0);
      if (got <= 0) {
        ::close(connection_);
        connection_ = -1;
        continue;
      }
      pending.append(buffer, static_cast<std::size_t>(got));
      std::size_t at;
      // TCP keeps no message boundaries: with T as terminator, "aTbTc" yields a and b, while c
      // waits in `pending` for more bytes.
      while ((at = pending.find(media::helper_message::message_terminator)) != std::string::npos) {
        std::string piece = pending.substr(0, at);
        pending.erase(0, at + std::string(media::helper_message::message_terminator).size());
        while (piece.rfind(probe, 0) == 0) piece.erase(0, probe.size());
        media::helper_message::message request;
        if (media::helper_message::parse_message(piece, request) != 1) continue;
        {
          // Released before the script runs, because requests() and count() lock the same
          // non-recursive mutex.
          std::lock_guard lock(mutex_);
          requests_.push_back(request);
        }
        respond_(request, *this);
      }
    }
  }

  script respond_;
  int listener_ = -1;
  int port_ = 0;
  int connection_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<media::helper_message::message> requests_;
  std::thread thread_;
};

}  // namespace oxel::test
