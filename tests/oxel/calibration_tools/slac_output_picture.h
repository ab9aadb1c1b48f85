#pragma once

// What a simulated camera looks at: the output's pixels as GL read them
// back (RGBA, rows from the bottom), as a camera's picture source holds
// them (BGRA, opaque, rows from the top).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace oxel::test {

inline std::vector<std::uint8_t> top_down_bgra(const std::vector<std::uint8_t>& rgba, int width, int height) {
  std::vector<std::uint8_t> bgra(rgba.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* from = &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
      std::uint8_t* to = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = 255;
    }
  return bgra;
}

}  // namespace oxel::test
