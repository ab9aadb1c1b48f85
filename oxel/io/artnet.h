#pragma once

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

 private:
  dmx::artnet_fixture_manager fixture_manager_;
};

}  // namespace oxel::io
