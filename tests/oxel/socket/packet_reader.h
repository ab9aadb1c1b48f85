/*
 * Cuts the bytes read from a raw descriptor into packets with the splitter; the split state
 * outlives each call, so a tail left by one read() is finished by the next.
 */
#pragma once

#include <string>
#include <vector>

#include "oxel/socket/identity_marker.h"
#include "oxel/socket/packet_splitter_internal.h"
#include "tests/oxel/socket/loopback.h"

namespace oxel::test {

// Reads marker-framed packets from a raw socket, dropping probes.
class packet_reader {
 public:
  explicit packet_reader(int fd) : fd_(fd) {}

  // Packets read until `count` arrived or `timeout_ms` passed.
  std::vector<std::string> read(std::size_t count, int timeout_ms = 5000) {
    const socket::detail::split_rules rules{socket::identity_marker, 1 << 24, true};
    read_until(
        fd_,
        [&](const std::string& bytes) {
          // bytes is everything gathered in this call so far, so just the part past consumed_ is
          // new; splitting the rest again would repeat its packets.
          auto r = socket::detail::split_packets(state_, bytes.substr(consumed_), rules);
          consumed_ = bytes.size();
          packets_.insert(packets_.end(), r.packets.begin(), r.packets.end());
          return packets_.size() >= count;
        },
        timeout_ms);
    consumed_ = 0;
    std::vector<std::string> got;
    got.swap(packets_);
    return got;
  }

 private:
  int fd_;
  socket::detail::split_state state_;
  std::vector<std::string> packets_;
  std::size_t consumed_ = 0;
};

}  // namespace oxel::test
