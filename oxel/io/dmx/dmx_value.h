#pragma once

#include <cstdint>

namespace oxel::io::dmx {

// One value written into DMX channels: its channel (and fine channel for 16
// bits), both 0-based inside a 512-channel window, its depth (1 = 8 bits,
// 2 = 16 bits), the value and the range it is scaled from.
struct dmx_value {
  int dmx_channel = 0;
  int dmx_channel_fine = 0;
  int channel_depth = 1;
  double value = 0.0;
  double min_value = 0.0;
  double max_value = 1.0;
  bool is_inverted = false;
};

// Writes the value into `window` (512 channels): scaled from its range to
// 0..255 or 0..65535 (truncated, then clamped), inverted on request, a
// 16-bit value as coarse then fine byte. Another depth, or a channel outside
// the window, writes nothing.
void write_control_value(const dmx_value& record, std::uint8_t* window);

}  // namespace oxel::io::dmx
