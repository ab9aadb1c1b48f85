/*
 * Packs the free-run sync table into the bytes of one datagram and reads such bytes back. Encoding
 * clamps the entry count first, so the count written matches the entries that follow; decoding
 * checks length, magic, version and count in that order before it touches the entries. The field
 * order of the two functions must stay the same.
 */
#include "oxel/show/clock/free_run_sync_datagram.h"

#include <algorithm>
#include <cstring>

#include "oxel/system/byte_reader.h"

namespace oxel::show {

namespace {

// Writes the low bytes first whatever the machine's own order: 0x0102 in 2 bytes becomes 02 01.
void put_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string free_run_sync_datagram::encode() const {
  // At most (65507 - 20) / 12 = 5457 entries go out.
  const std::size_t count = std::min(entries.size(), max_entries);
  std::string out;
  out.reserve(header_size + count * entry_size);
  out.append(magic, sizeof(magic));
  put_le(out, version, 2);
  put_le(out, reserved, 2);
  put_le(out, sender_id, 4);
  put_le(out, sequence, 4);
  put_le(out, count, 4);
  for (std::size_t i = 0; i < count; ++i) {
    // Negative values travel as their two's complement bits, so index -1 is written as FF FF FF FF
    // and the decoder's cast gives -1 again.
    put_le(out, static_cast<std::uint32_t>(entries[i].first), 4);
    put_le(out, static_cast<std::uint64_t>(entries[i].second), 8);
  }
  return out;
}

free_run_sync_decode_result decode_free_run_sync(std::string_view bytes, free_run_sync_datagram& out) {
  using result = free_run_sync_decode_result;
  system::byte_reader in(bytes);
  if (!in.has(free_run_sync_datagram::header_size)) return result::too_short;
  if (std::memcmp(in.here(), free_run_sync_datagram::magic, sizeof(free_run_sync_datagram::magic)) != 0)
    return result::bad_magic;
  in.skip(sizeof(free_run_sync_datagram::magic));
  if (in.u16_le() != free_run_sync_datagram::version) return result::bad_version;
  out.reserved = in.u16_le();
  out.sender_id = in.u32_le();
  out.sequence = in.u32_le();
  // Held in 64 bits so that the product below cannot wrap: a count of 0x40000000 times 12 would be
  // 0 in 32 bits and match an empty payload.
  const std::uint64_t count = in.u32_le();
  // The count is checked against the payload before anything is reserved.
  if (count * free_run_sync_datagram::entry_size != in.remaining()) return result::count_mismatch;
  out.entries.clear();
  out.entries.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto index = static_cast<std::int32_t>(in.u32_le());
    const auto position = static_cast<std::int64_t>(in.u64_le());
    out.entries.emplace_back(index, position);
  }
  return in.failed() ? result::too_short : result::ok;
}

const char* describe(free_run_sync_decode_result result) {
  switch (result) {
    case free_run_sync_decode_result::ok: return "ok";
    case free_run_sync_decode_result::too_short: return "short";
    case free_run_sync_decode_result::bad_magic: return "bad magic";
    case free_run_sync_decode_result::bad_version: return "unknown version";
    case free_run_sync_decode_result::count_mismatch: return "entry count does not match its length";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

}  // namespace oxel::show
