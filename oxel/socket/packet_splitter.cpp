#include "oxel/socket/packet_splitter_internal.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace oxel::socket::detail {
namespace {

// From this size on, a packet's new memory is mapped in one call before its
// bytes are copied in, rather than a page fault at a time as the copy first
// touches each page (a receiver whose caller keeps the packets gets fresh
// memory for each one).
constexpr std::size_t populated_packet_size = 65536;
// Room a buffer keeps past a packet of the expected size: its marker and the
// bytes of the next read that follow it.
constexpr std::size_t read_slack = 8192;

// A new text with room for `capacity` bytes, its memory mapped when large.
std::string make_buffer(std::size_t capacity) {
  std::string buffer;
  buffer.reserve(capacity);
  if (capacity >= populated_packet_size) {
    constexpr std::uintptr_t page = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(buffer.data()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer.data()) + capacity) & ~(page - 1);
    // Only whole pages inside the buffer's own block; a kernel without the
    // call leaves it to the page faults.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
  return buffer;
}

std::string make_packet(std::string_view piece) {
  std::string packet = piece.size() >= populated_packet_size ? make_buffer(piece.size()) : std::string();
  packet.assign(piece);
  return packet;
}

// Where the marker (two bytes or more) first starts in `text` at or after
// `from`, or npos. Candidates are found by the marker's first byte and
// checked by its last before the whole compare: streams where the first byte
// is common (binary media) then cost one byte test per candidate.
std::size_t find_marker(const std::string& text, std::string_view marker, std::size_t from) {
  const std::size_t m = marker.size();
  if (m < 2) return text.find(marker, from);
  if (text.size() < m || from > text.size() - m) return std::string::npos;
  const char* const begin = text.data();
  const char* const end = begin + (text.size() - m + 1);
  for (const char* p = begin + from; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, marker.front(), static_cast<std::size_t>(end - p)));
    if (!p) break;
    if (p[m - 1] == marker.back() && std::memcmp(p + 1, marker.data() + 1, m - 2) == 0)
      return static_cast<std::size_t>(p - begin);
  }
  return std::string::npos;
}

// A large packet that starts the pending bytes, with only a read's tail
// after its marker, is taken out of the buffer it was read into rather than
// copied: the tail moves to a new buffer sized for a packet as large, so a
// stream of similar packets is read straight into the memory each packet
// keeps. A buffer much larger than its packet is not handed on (the packet
// is copied to a fitting one instead), so kept packets waste little.
bool takes_buffer(const std::string& pending, std::size_t size, std::size_t marker_size) {
  const std::size_t tail = pending.size() - size - marker_size;
  return size >= populated_packet_size && tail <= size / 4;
}

std::string take_packet(std::string& pending, std::size_t size, std::size_t marker_size) {
  std::string rest = make_buffer(size + marker_size + read_slack);
  rest.append(pending, size + marker_size, std::string::npos);
  std::string packet;
  if (pending.capacity() <= size + size / 2 + read_slack) {
    pending.resize(size);
    packet = std::move(pending);
  } else {
    packet = make_packet(std::string_view(pending).substr(0, size));
  }
  pending = std::move(rest);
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
  for (std::size_t at; (at = find_marker(state.pending, marker, scan)) != std::string::npos; scan = start) {
    const std::string_view piece(state.pending.data() + start, at - start);
    if (state.discarding) {
      state.discarding = false;
    } else if (piece.size() > rules.max_packet_size) {
      ++result.oversized;
    } else if (piece == "?") {
      ++result.probes;
    } else if (start == 0 && takes_buffer(state.pending, piece.size(), m)) {
      result.packets.push_back(take_packet(state.pending, piece.size(), m));
      start = 0;
      continue;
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
