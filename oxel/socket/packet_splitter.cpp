#include "oxel/socket/packet_splitter_internal.h"

namespace oxel::socket::detail {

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
      result.packets.emplace_back(piece);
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
