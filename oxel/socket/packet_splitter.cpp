#include "oxel/socket/packet_splitter_internal.h"

#include <sys/mman.h>

#include <cstdint>

namespace oxel::socket::detail {
namespace {

// From this size on, a packet's new memory is mapped in one call before its
// bytes are copied in, rather than a page fault at a time as the copy first
// touches each page (a receiver whose caller keeps the packets gets fresh
// memory for each one).
constexpr std::size_t populated_packet_size = 65536;

std::string make_packet(std::string_view piece) {
  std::string packet;
  if (piece.size() >= populated_packet_size) {
    packet.reserve(piece.size());
    constexpr std::uintptr_t page = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(packet.data()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(packet.data()) + piece.size()) & ~(page - 1);
    // Only whole pages inside the packet's own block; a kernel without the
    // call leaves it to the page faults.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
  packet.assign(piece);
  return packet;
}

}  // namespace

split_result split_packets(split_state& state, std::string_view data, const split_rules& rules) {
  if (rules.marker.empty()) return {};
  const std::size_t old_size = state.pending.size();
  state.pending.append(data);
  return split_appended(state, old_size, rules);
}

split_result split_appended(split_state& state, std::size_t old_size, const split_rules& rules) {
  split_result result;
  const std::string_view marker = rules.marker;
  if (marker.empty()) return result;
  const std::size_t m = marker.size();
  // The old pending bytes hold no whole marker; only their last m - 1 bytes can start one.
  std::size_t scan = old_size >= m ? old_size - (m - 1) : 0;
  std::size_t start = 0;
  for (std::size_t at; (at = state.pending.find(marker, scan)) != std::string::npos; scan = start) {
    const std::string_view piece(state.pending.data() + start, at - start);
    if (state.discarding) {
      state.discarding = false;
    } else if (piece.size() > rules.max_packet_size) {
      ++result.oversized;
    } else if (piece == "?") {
      ++result.probes;
    } else if (!piece.empty() || rules.keep_empty) {
      result.packets.push_back(make_packet(piece));
    }
    start = at + m;
  }
  state.pending.erase(0, start);
  // The last m - 1 bytes may be the start of the marker that ends a packet of allowed size.
  if (!state.discarding && state.pending.size() > rules.max_packet_size + (m - 1)) {
    ++result.oversized;
    state.discarding = true;
  }
  // While skipping, keep only what could be the start of the next marker.
  if (state.discarding && state.pending.size() >= m) state.pending.erase(0, state.pending.size() - (m - 1));
  return result;
}

}  // namespace oxel::socket::detail
