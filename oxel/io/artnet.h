#pragma once

#include <mutex>

#include "oxel/io/dmx/artnet_fixture_manager.h"

namespace oxel::io {

// The Art-Net I/O module, reached through its singleton; it owns the DMX
// fixture manager.
class artnet {
 public:
  artnet() = default;
  artnet(const artnet&) = delete;
  artnet& operator=(const artnet&) = delete;

  dmx::artnet_fixture_manager& get_fixture_manager() { return fixture_manager_; }

  // The node's enable flag, under the node's own mutex.
  bool is_enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
  }
  void set_enabled(bool on) {
    std::lock_guard lock(mutex_);
    enabled_ = on;
  }

 private:
  mutable std::recursive_mutex mutex_;
  bool enabled_ = false;
  dmx::artnet_fixture_manager fixture_manager_;
};

}  // namespace oxel::io
