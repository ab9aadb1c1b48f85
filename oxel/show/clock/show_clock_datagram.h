#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace oxel::show {

// The master's show clock as it sends it to the other servers of its cluster,
// every frame, beside the free-run table. Little-endian, 48 bytes:
//   magic "VDCK" (4 bytes), version (u16, 1), flags (u16: bit 0 playing,
//   bit 1 sent by the master), sender id (u32), sequence number (u32),
//   cluster id (u32), show time in microseconds when sent (i64), play
//   speed (f64, IEEE 754), frame rate (u32, thousandths of a frame per
//   second), current sequence id (i32), reserved (u32, 0).
// A receiver takes the arrival moment as the moment of the show time.
struct show_clock_datagram {
  static constexpr char magic[4] = {'V', 'D', 'C', 'K'};
  static constexpr std::uint16_t version = 1;
  static constexpr std::size_t size = 48;
  static constexpr std::uint16_t flag_playing = 1;
  static constexpr std::uint16_t flag_master = 2;
  // The longest show time a clock can hold: the show's own length (30 hours).
  static constexpr std::int64_t max_time_us = 30LL * 3600 * 1000000;
  // Speeds and frame rates (thousandths) beyond these are no clock's.
  static constexpr double max_play_speed = 1000.0;
  static constexpr std::uint32_t max_frame_rate = 1000000;

  std::uint16_t flags = 0;
  std::uint32_t sender_id = 0;
  std::uint32_t sequence = 0;
  std::uint32_t cluster_id = 0;
  std::int64_t time_us = 0;
  double play_speed = 0.0;
  std::uint32_t frame_rate = 0;
  std::int32_t sequence_id = -1;

  bool playing() const { return (flags & flag_playing) != 0; }
  bool from_master() const { return (flags & flag_master) != 0; }
  std::string encode() const;
};

// True when `bytes` start with the clock datagram's magic.
bool is_show_clock_datagram(std::string_view bytes);
// Reads a datagram; on failure returns a short reason for the log ("short",
// "bad magic", "unknown version", "bad value": a speed that is not a number
// or beyond max_play_speed either way, no frame rate or one beyond
// max_frame_rate, a time before 0 or beyond max_time_us) and leaves `out`
// unspecified; nullptr on success.
const char* decode_show_clock(std::string_view bytes, show_clock_datagram& out);

}  // namespace oxel::show
