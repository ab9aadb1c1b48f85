#pragma once

#include <cstdint>
#include <vector>

namespace oxel {

// The attached displays and their modes.
class display_enumerator {
 public:
  // Width and height in pixels, then the refresh rate and the bits per pixel.
  struct mode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t refresh_rate = 0;
    std::int32_t bits_per_pixel = 0;
  };
  struct display {
    int index = 0;
    std::vector<mode> modes;  // the desktop mode first
  };

  // The attached displays in the system's order.
  std::vector<display> get_mode_list() const;
};

}  // namespace oxel
