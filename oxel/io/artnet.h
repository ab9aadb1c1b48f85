#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/io/io_module.h"

namespace oxel::io {

namespace dmx {

// One value for one or two DMX channels of a universe: scaled from
// min_value..max_value onto 0..255 (depth 1) or 0..65535 (depth 2, coarse
// byte at dmx_channel, fine byte at dmx_channel_fine).
struct dmx_value {
  std::int32_t dmx_channel = 0;
  std::int32_t dmx_channel_fine = 1;
  std::int32_t channel_depth = 1;
  double value = 0.0;
  double min_value = 0.0;
  double max_value = 1.0;
  bool is_inverted = false;
};

// Writes `record` into the 512 channels at `window`; a channel outside
// 0..511 or an unknown depth writes nothing.
void write_control_value(const dmx_value& record, std::uint8_t* window);

}  // namespace dmx

// The Art-Net I/O module, reached through its singleton; it owns the DMX
// fixture manager, the DMX values received for every universe and the
// outgoing universes built from the writes queued by graph modules.
class artnet : public io_module {
 public:
  static constexpr int universe_count = 0x8000;
  static constexpr int channels_per_universe = 512;

  artnet() = default;
  int get_type() const override { return 15; }
  artnet(const artnet&) = delete;
  artnet& operator=(const artnet&) = delete;

  dmx::artnet_fixture_manager& get_fixture_manager() { return fixture_manager_; }

  // The node's enable flag, under the node's own mutex.
  bool is_enabled() const override {
    std::lock_guard lock(mutex_);
    return enabled_;
  }
  void set_enabled(bool on) override {
    std::lock_guard lock(mutex_);
    enabled_ = on;
  }
  // The last byte received at `channel` (0-based) of `universe`: positions
  // run on across universes (channel 512 is channel 0 of the next one); 0
  // for a position never received or outside the universes. Any thread.
  std::uint8_t get_received_value(int universe, int channel) const;
  // Takes the channels of one received DMX packet, from channel 0 on;
  // bytes past the last universe are dropped.
  void set_received_values(int universe, const std::vector<std::uint8_t>& channels);

  // Keeps `record` for the next send tick, replacing a record queued for the
  // same first channel of `universe`. Main thread.
  void queue_dmx_write(int universe, const dmx::dmx_value& record);
  // The send tick, once per application step: at most once per send period
  // the outgoing universes are filled with the fill byte, the queued records
  // written in ascending universe and channel order, their universes flagged
  // for sending, and the queue emptied.
  void update() override;
  // Send ticks per second; 0 means 30 (a 33 ms period).
  void set_update_frequency(unsigned frequency) { update_frequency_ = frequency; }
  void set_dmx_fill(std::uint8_t fill) { dmx_fill_ = fill; }
  // A byte of the outgoing universes as the last send tick left it (0 before
  // the first one, and outside the universes).
  std::uint8_t get_sent_value(int universe, int channel) const;
  // Whether the last send ticks flagged `universe` for sending.
  bool is_flagged_for_sending(int universe) const;
  std::size_t get_queued_write_count(int universe) const;

 private:
  mutable std::recursive_mutex mutex_;
  bool enabled_ = false;
  dmx::artnet_fixture_manager fixture_manager_;
  mutable std::mutex receive_mutex_;
  // universe_count x 512 bytes, made at the first packet.
  std::vector<std::uint8_t> received_;
  // universe -> first channel -> record.
  std::map<int, std::map<int, dmx::dmx_value>> queued_writes_;
  // universe_count x 512 bytes and one flag per universe, made at the first
  // send tick that writes.
  std::vector<std::uint8_t> send_buffer_;
  std::vector<std::uint8_t> send_flags_;
  unsigned update_frequency_ = 30;
  std::uint8_t dmx_fill_ = 255;
  std::int64_t last_send_time_ = 0;
  bool has_sent_ = false;
};

}  // namespace oxel::io
