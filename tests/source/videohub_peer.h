/*
 * Plays a small video router over loopback TCP. The constructor opens the port and starts a
 * thread, and from then on run() accepts, reads and closes connections. Received bytes go both
 * into a log that received() copies out under the mutex and into a buffer per connection, from
 * which handle() cuts blocks, changes the routing and answers. Once the thread runs, routing and
 * connections are its alone and need no lock. The destructor stops and joins it before closing the
 * sockets.
 */
#pragma once
// A block-protocol video router of the test's own on 127.0.0.1 (port 0), on a
// thread of its own so that it answers while the test waits on the program:
// each connection gets the status dump (size and routing), every request
// block gets the routing block, and a routing block with pairs changes the
// routing first.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace oxel::test {

class videohub_peer {
 public:
  // Output n starts routed from input n % inputs.
  videohub_peer(int inputs, int outputs) : inputs_(inputs) {
    // Needs at least one input. Two inputs and three outputs start as 0, 1, 0.
    for (int o = 0; o < outputs; ++o) routing_.push_back(o % inputs);
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    // Port 0 let the system choose, so the real port is read back for the test to connect to.
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~videohub_peer() {
    // run() looks at this flag at least after each poll timeout, so the join waits about 20 ms
    // when idle.
    stop_ = true;
    thread_.join();
    for (const int fd : connections_) ::close(fd);
    ::close(listener_);
  }
  videohub_peer(const videohub_peer&) = delete;
  videohub_peer& operator=(const videohub_peer&) = delete;

  int port() const { return port_; }
  int accepted() const { return accepted_; }
  std::string received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  std::string routing_block() const {
    std::string block = "VIDEO OUTPUT ROUTING:\n";
    for (std::size_t o = 0; o < routing_.size(); ++o) block += std::to_string(o) + " " + std::to_string(routing_[o]) + "\n";
    return block + "\n";
  }
  std::string dump() const {
    return "PROTOCOL PREAMBLE:\nVersion: 2.3\n\nVIDEOHUB DEVICE:\nDevice present: true\nVideo inputs: " +
           std::to_string(inputs_) + "\nVideo outputs: " + std::to_string(routing_.size()) + "\n\n" + routing_block();
  }
  // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a signal that would
  // end the test process.
  void reply(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

  // Whole blocks (ended by an empty line) of what a connection sent.
  void handle(int fd, std::string& pending) {
    std::size_t end;
    // TCP may split or join blocks, so an unfinished one waits in `pending` for more bytes.
    while ((end = pending.find("\n\n")) != std::string::npos) {
      const std::string block = pending.substr(0, end);
      pending.erase(0, end + 2);
      while (!pending.empty() && pending.front() == '\n') pending.erase(0, 1);
      if (block.rfind("VIDEO OUTPUT ROUTING:", 0) != 0) continue;
      // 21 is the length of the header text. With no pairs after it the loop changes nothing and
      // the block is a plain request; pairs out of range are skipped.
      std::istringstream pairs(block.substr(21));
      int output = 0, input = 0;
      while (pairs >> output >> input)
        if (output >= 0 && output < static_cast<int>(routing_.size()) && input >= 0 && input < inputs_)
          routing_[static_cast<std::size_t>(output)] = input;
      reply(fd, routing_block());
    }
  }

  void run() {
    std::vector<std::string> pending;
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const int fd : connections_) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd >= 0) {
          connections_.push_back(fd);
          pending.emplace_back();
          ++accepted_;
          reply(fd, dump());
        }
      }
      // fds[i] belongs to connection i - 1. One accepted just above is at the end of the list and
      // has its turn in the next round.
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buffer[1024];
        const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
        const std::size_t k = i - 1;
        if (n <= 0) {
          ::close(connections_[k]);
          // Only marked here, since erasing now would shift the indices the loop still uses. The
          // pass below erases from the back for the same reason.
          connections_[k] = -1;
          continue;
        }
        {
          std::lock_guard lock(mutex_);
          received_.append(buffer, static_cast<std::size_t>(n));
        }
        pending[k].append(buffer, static_cast<std::size_t>(n));
        handle(fds[i].fd, pending[k]);
      }
      for (std::size_t k = connections_.size(); k-- > 0;)
        if (connections_[k] < 0) {
          connections_.erase(connections_.begin() + static_cast<long>(k));
          pending.erase(pending.begin() + static_cast<long>(k));
        }
    }
  }

  int inputs_;
  std::vector<int> routing_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stop_{false};
  std::vector<int> connections_;
  mutable std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

}  // namespace oxel::test
