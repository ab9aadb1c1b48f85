#pragma once

namespace oxel::io {

// The Art-Net I/O module, reached through its singleton.
class artnet {
 public:
  artnet() = default;
  artnet(const artnet&) = delete;
  artnet& operator=(const artnet&) = delete;
};

}  // namespace oxel::io
