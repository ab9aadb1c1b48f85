#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/io/io_module.h"

namespace oxel::io {

// The Art-Net I/O module, reached through its singleton; it owns the DMX
// fixture manager and the DMX values received for every universe.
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

 private:
  mutable std::recursive_mutex mutex_;
  bool enabled_ = false;
  dmx::artnet_fixture_manager fixture_manager_;
  mutable std::mutex receive_mutex_;
  // universe_count x 512 bytes, made at the first packet.
  std::vector<std::uint8_t> received_;
};

}  // namespace oxel::io
