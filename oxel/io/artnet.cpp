#include "oxel/io/artnet.h"

#include <algorithm>
#include <cmath>

#include "oxel/timing/clock.h"

namespace oxel::io {

namespace {

constexpr std::int64_t buffer_size = static_cast<std::int64_t>(artnet::universe_count) * artnet::channels_per_universe;

bool is_channel(int channel) { return channel >= 0 && channel < artnet::channels_per_universe; }

// Scales t onto 0..full, truncated towards zero and clamped.
int scaled(double t, int full) {
  const double v = std::trunc(t * full);
  if (!(v > 0.0)) return 0;
  return v > full ? full : static_cast<int>(v);
}

}  // namespace

void dmx::write_control_value(const dmx_value& record, std::uint8_t* window) {
  double t = record.value - record.min_value;
  // Equal bounds use the offset itself: one above the minimum is full scale.
  if (record.max_value != record.min_value) t /= record.max_value - record.min_value;
  if (record.channel_depth == 1 && is_channel(record.dmx_channel)) {
    int v = scaled(t, 255);
    if (record.is_inverted) v = 255 - v;
    window[record.dmx_channel] = static_cast<std::uint8_t>(v);
  } else if (record.channel_depth == 2 && is_channel(record.dmx_channel) && is_channel(record.dmx_channel_fine)) {
    int v = scaled(t, 65535);
    if (record.is_inverted) v = 65535 - v;
    window[record.dmx_channel] = static_cast<std::uint8_t>(v / 256);
    window[record.dmx_channel_fine] = static_cast<std::uint8_t>(v % 256);
  }
}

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

void artnet::queue_dmx_write(int universe, const dmx::dmx_value& record) {
  queued_writes_[universe][record.dmx_channel] = record;
}

void artnet::update() {
  io_module::update();
  std::lock_guard lock(mutex_);
  if (queued_writes_.empty()) return;
  const std::int64_t period = update_frequency_ == 0 ? 33 : 1000 / update_frequency_;
  const std::int64_t now = timing::get_system_time_ms_64();
  // A clock set back (a replaced time source) counts as a period gone by.
  if (has_sent_ && now >= last_send_time_ && now - last_send_time_ < period) return;
  has_sent_ = true;
  last_send_time_ = now;
  if (send_buffer_.empty()) {
    send_buffer_.resize(static_cast<std::size_t>(buffer_size));
    send_flags_.assign(universe_count, 0);
  }
  std::fill(send_buffer_.begin(), send_buffer_.end(), dmx_fill_);
  // Ascending first channels: where two records share a channel the later one prevails.
  for (const auto& [universe, records] : queued_writes_) {
    if (universe < 0 || universe >= universe_count) continue;
    std::uint8_t* window = send_buffer_.data() + static_cast<std::size_t>(universe) * channels_per_universe;
    for (const auto& [channel, record] : records) dmx::write_control_value(record, window);
    send_flags_[static_cast<std::size_t>(universe)] |= 1;
  }
  queued_writes_.clear();
}

std::uint8_t artnet::get_sent_value(int universe, int channel) const {
  std::lock_guard lock(mutex_);
  if (send_buffer_.empty() || universe < 0 || universe >= universe_count || !is_channel(channel)) return 0;
  return send_buffer_[static_cast<std::size_t>(universe) * channels_per_universe + static_cast<std::size_t>(channel)];
}

bool artnet::is_flagged_for_sending(int universe) const {
  std::lock_guard lock(mutex_);
  if (send_flags_.empty() || universe < 0 || universe >= universe_count) return false;
  return (send_flags_[static_cast<std::size_t>(universe)] & 1) != 0;
}

std::size_t artnet::get_queued_write_count(int universe) const {
  std::lock_guard lock(mutex_);
  const auto it = queued_writes_.find(universe);
  return it == queued_writes_.end() ? 0 : it->second.size();
}

}  // namespace oxel::io
