#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts a byte stream into packets at the identity marker (or any terminator).
// Shared by the peer sockets and the TCP client, and reachable by the fuzz
// entry point.
namespace oxel::socket::detail {

struct split_rules {
  std::string_view marker;  // must not be empty
  std::size_t max_packet_size;
  bool keep_empty;  // empty pieces are packets (peer links) or dropped (client lines)
};

// One stream's unfinished packet, and whether its bytes are being skipped
// because it grew past the limit (until the next marker).
struct split_state {
  std::string pending;
  bool discarding = false;
};

struct split_result {
  std::vector<std::string> packets;
  std::size_t probes = 0;     // lone "?" pieces, dropped
  std::size_t oversized = 0;  // packets dropped for exceeding the limit
};

// Appends `data` to the stream and takes out every complete packet in order.
// A packet over the limit is dropped, and so is the rest of it up to the next
// marker, so the stream resumes with the packet after it. Memory held between
// calls stays within the limit plus one marker.
split_result split_packets(split_state& state, std::string_view data, const split_rules& rules);
// The same for bytes the caller has already appended to `state.pending`,
// which held `old_size` bytes before (a socket reads straight into it).
split_result split_appended(split_state& state, std::size_t old_size, const split_rules& rules);

}  // namespace oxel::socket::detail
