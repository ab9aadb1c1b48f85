#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oxel::show {

// The datagram that carries the master's free-run sync table to the other
// servers. Little-endian:
//   magic "VDFR" (4 bytes), version (u16, 1), reserved (u16, 0),
//   sender id (u32), sequence number (u32), entry count (u32),
//   then per entry: layer index (i32) and position (i64), 12 bytes.
// The entry count must match the payload exactly.
struct free_run_sync_datagram {
  static constexpr char magic[4] = {'V', 'D', 'F', 'R'};
  static constexpr std::uint16_t version = 1;
  static constexpr std::size_t header_size = 20;
  static constexpr std::size_t entry_size = 12;
  // The entries one UDP datagram can carry.
  static constexpr std::size_t max_entries = (65507 - header_size) / entry_size;

  // Written 0 by this version; a value read from another sender is kept, so
  // a datagram read and encoded again gives the same bytes.
  std::uint16_t reserved = 0;
  std::uint32_t sender_id = 0;
  std::uint32_t sequence = 0;
  std::vector<std::pair<std::int32_t, std::int64_t>> entries;

  // The bytes of the datagram; entries beyond `max_entries` are left out.
  std::string encode() const;
};

enum class free_run_sync_decode_result {
  ok,
  too_short,
  bad_magic,
  bad_version,
  count_mismatch,
};

// Reads a datagram; anything but `ok` leaves `out` unspecified.
free_run_sync_decode_result decode_free_run_sync(std::string_view bytes, free_run_sync_datagram& out);
// A short text for the log: "short", "bad magic", ...
const char* describe(free_run_sync_decode_result result);

}  // namespace oxel::show
