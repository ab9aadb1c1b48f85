#include "oxel/io/artnet.h"

#include <algorithm>

namespace oxel::io {

namespace {

constexpr std::int64_t buffer_size = static_cast<std::int64_t>(artnet::universe_count) * artnet::channels_per_universe;

}  // namespace

std::uint8_t artnet::get_received_value(int universe, int channel) const {
  const std::int64_t at = static_cast<std::int64_t>(universe) * channels_per_universe + channel;
  std::lock_guard lock(receive_mutex_);
  if (at < 0 || at >= static_cast<std::int64_t>(received_.size())) return 0;
  return received_[static_cast<std::size_t>(at)];
}

void artnet::set_received_values(int universe, const std::vector<std::uint8_t>& channels) {
  if (universe < 0 || universe >= universe_count) return;
  const std::int64_t first = static_cast<std::int64_t>(universe) * channels_per_universe;
  const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(channels.size()), buffer_size - first);
  std::lock_guard lock(receive_mutex_);
  if (received_.empty()) received_.assign(static_cast<std::size_t>(buffer_size), 0);
  std::copy_n(channels.begin(), count, received_.begin() + first);
}

}  // namespace oxel::io
