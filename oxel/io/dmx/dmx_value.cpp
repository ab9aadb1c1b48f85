/*
 * Turns one control value into the one or two bytes it occupies in a channel window: its position
 * in the range becomes an integer, is inverted if asked, and is stored only where the channel
 * checks pass.
 */
#include "oxel/io/dmx/dmx_value.h"

#include <algorithm>
#include <cmath>

namespace oxel::io::dmx {

namespace {

bool in_window(int channel) { return channel >= 0 && channel < 512; }

// t scaled to 0..top, truncated toward zero and clamped; NaN counts as 0.
int scaled(double t, int top) {
  const double v = std::trunc(t * top);
  if (!(v > 0.0)) return 0;
  // The comparison comes before the cast, since converting a double beyond the int range is
  // undefined.
  return v >= top ? top : static_cast<int>(v);
}

}  // namespace

void write_control_value(const dmx_value& record, std::uint8_t* window) {
  if (window == nullptr) return;
  double t = record.value - record.min_value;
  // An empty range is left undivided. A falling range works too: from 1 to 0, the value 0.25 gives
  // -0.75 / -1 = 0.75, sent as 191.
  if (record.max_value != record.min_value) t /= record.max_value - record.min_value;
  if (record.channel_depth == 1 && in_window(record.dmx_channel)) {
    int v = scaled(t, 255);
    if (record.is_inverted) v = 255 - v;
    window[record.dmx_channel] = static_cast<std::uint8_t>(v);
  } else if (record.channel_depth == 2 && in_window(record.dmx_channel) && in_window(record.dmx_channel_fine)) {
    int v = scaled(t, 65535);
    if (record.is_inverted) v = 65535 - v;
    window[record.dmx_channel] = static_cast<std::uint8_t>(v / 256);
    window[record.dmx_channel_fine] = static_cast<std::uint8_t>(v % 256);
  }
}

}  // namespace oxel::io::dmx
