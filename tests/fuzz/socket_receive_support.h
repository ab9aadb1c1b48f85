#pragma once
// Helpers of the socket receive fuzz entry points: the input format and the
// one-pass reference split the chunked receive paths are compared with.
//
// Input: byte 0 picks the terminator, byte 1 seeds the chunk sizes, byte 2
// holds flags for the entry point; the rest is the byte stream that arrives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oxel::fuzz {

struct receive_input {
  std::uint8_t terminator_choice = 0;
  std::uint8_t flags = 0;
  std::string_view stream;
  std::vector<std::string_view> chunks;  // the stream as it arrives, 1 to 64 bytes at a time
};

inline bool read_receive_input(const std::uint8_t* data, std::size_t size, receive_input& input) {
  if (size < 3) return false;
  input.terminator_choice = data[0];
  input.flags = data[2];
  input.stream = std::string_view(reinterpret_cast<const char*>(data + 3), size - 3);
  std::uint32_t seed = data[1] * 2654435761u + 1;
  for (std::size_t at = 0; at < input.stream.size();) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(1 + (seed >> 16) % 64, input.stream.size() - at);
    input.chunks.push_back(input.stream.substr(at, n));
    at += n;
  }
  return true;
}

// The pieces between terminators, the unfinished rest left out, without the
// ones longer than `limit` and, unless `keep_empty`, without empty ones.
// Pieces that are exactly "?" are left out too: they are link probes, and
// whether a probe cut across two reads counts as one is not this check's concern.
inline std::vector<std::string> reference_split(std::string_view stream, std::string_view terminator,
                                                std::size_t limit, bool keep_empty) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = stream.find(terminator, start)) != std::string_view::npos;
       start = at + terminator.size()) {
    const std::string_view piece = stream.substr(start, at - start);
    if (piece.size() > limit || piece == "?") continue;
    if (piece.empty() && !keep_empty) continue;
    pieces.emplace_back(piece);
  }
  return pieces;
}

inline std::vector<std::string> without_probes(std::vector<std::string> pieces) {
  pieces.erase(std::remove(pieces.begin(), pieces.end(), "?"), pieces.end());
  return pieces;
}

}  // namespace oxel::fuzz
