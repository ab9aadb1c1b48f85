// Fuzz entry point of the peer-link packet framing. Any input must be cut
// without a crash, and cutting it in chunks must give exactly the packets a
// one-pass reference split of the whole stream gives.
//
// Input: byte 0 picks the packet limit, byte 1 the rules (bit 0: keep empty
// packets, bit 1: "\r\n" terminator instead of the identity marker), byte 2
// seeds the chunk sizes; the rest is the stream.
//

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/socket/identity_marker.h"
#include "oxel/socket/packet_splitter_internal.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::socket::detail::split_packets;
using oxel::socket::detail::split_result;
using oxel::socket::detail::split_rules;
using oxel::socket::detail::split_state;

using oxel::fuzz::fail;

std::vector<std::string> reference_split(std::string_view stream, const split_rules& rules) {
  std::vector<std::string> packets;
  std::size_t start = 0;
  for (std::size_t at; (at = stream.find(rules.marker, start)) != std::string_view::npos;
       start = at + rules.marker.size()) {
    const std::string_view piece = stream.substr(start, at - start);
    if (piece.size() > rules.max_packet_size || piece == "?") continue;
    if (piece.empty() && !rules.keep_empty) continue;
    packets.emplace_back(piece);
  }
  return packets;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(peer_packet)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  if (size < 3) return 0;
  const split_rules rules{(data[1] & 2) ? std::string_view("\r\n") : oxel::socket::identity_marker,
                          static_cast<std::size_t>(data[0]) * 4, (data[1] & 1) != 0};
  std::uint32_t chunk_seed = data[2] * 2654435761u + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data + 3), size - 3);

  split_state state;
  std::vector<std::string> packets;
  for (std::size_t at = 0; at < stream.size();) {
    chunk_seed = chunk_seed * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(1 + (chunk_seed >> 16) % 64, stream.size() - at);
    split_result r = split_packets(state, stream.substr(at, n), rules);
    at += n;
    for (std::string& p : r.packets) {
      if (p.find(rules.marker) != std::string::npos) fail("a packet holds the marker");
      if (p.size() > rules.max_packet_size) fail("a packet exceeds the limit");
      packets.push_back(std::move(p));
    }
    const std::size_t bound = state.discarding ? rules.marker.size() - 1 : rules.max_packet_size + rules.marker.size() - 1;
    if (state.pending.size() > bound)
      fail("the unfinished packet outgrew its bound");
  }
  if (packets != reference_split(stream, rules)) fail("chunked split differs from the one-pass split");
  return 0;
}
