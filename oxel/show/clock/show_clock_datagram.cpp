/*
 * Packs the show clock into its fixed 48 bytes and reads them back, refusing values outside the
 * clock's limits. The decoder mirrors the encoder field by field, so a change to one side's order
 * or widths must be made on the other and in size.
 */
#include "oxel/show/clock/show_clock_datagram.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "oxel/system/byte_reader.h"

namespace oxel::show {

namespace {

void put_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string show_clock_datagram::encode() const {
  std::string out;
  out.reserve(size);
  out.append(magic, sizeof(magic));
  put_le(out, version, 2);
  put_le(out, flags, 2);
  put_le(out, sender_id, 4);
  put_le(out, sequence, 4);
  put_le(out, cluster_id, 4);
  put_le(out, static_cast<std::uint64_t>(time_us), 8);
  // The bits of the double are sent, not its numeric value: a plain cast to an integer would turn
  // a speed of 0.5 into 0.
  put_le(out, std::bit_cast<std::uint64_t>(play_speed), 8);
  put_le(out, frame_rate, 4);
  put_le(out, static_cast<std::uint32_t>(sequence_id), 4);
  put_le(out, 0, 4);
  return out;
}

bool is_show_clock_datagram(std::string_view bytes) {
  // The size test must come first, as memcmp would otherwise read past the end of a shorter input.
  return bytes.size() >= sizeof(show_clock_datagram::magic) &&
         std::memcmp(bytes.data(), show_clock_datagram::magic, sizeof(show_clock_datagram::magic)) == 0;
}

const char* decode_show_clock(std::string_view bytes, show_clock_datagram& out) {
  // The length must match exactly; a longer datagram is refused with the same text as a shorter
  // one.
  if (bytes.size() != show_clock_datagram::size) return "short";
  if (!is_show_clock_datagram(bytes)) return "bad magic";
  system::byte_reader in(bytes);
  in.skip(sizeof(show_clock_datagram::magic));
  if (in.u16_le() != show_clock_datagram::version) return "unknown version";
  out.flags = in.u16_le();
  out.sender_id = in.u32_le();
  out.sequence = in.u32_le();
  out.cluster_id = in.u32_le();
  out.time_us = static_cast<std::int64_t>(in.u64_le());
  out.play_speed = std::bit_cast<double>(in.u64_le());
  out.frame_rate = in.u32_le();
  out.sequence_id = static_cast<std::int32_t>(in.u32_le());
  // The reserved field is passed over unread, so a value other than 0 there does not refuse the
  // datagram.
  in.skip(4);
  // A clock that would run off (not a number, absurd speeds or rates) is refused.
  if (!std::isfinite(out.play_speed) || std::fabs(out.play_speed) > show_clock_datagram::max_play_speed ||
      out.frame_rate == 0 || out.frame_rate > show_clock_datagram::max_frame_rate || out.time_us < 0 ||
      out.time_us > show_clock_datagram::max_time_us)
    return "bad value";
  return in.failed() ? "short" : nullptr;
}

}  // namespace oxel::show
