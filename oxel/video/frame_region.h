#pragma once

#include <cstdint>

namespace oxel::video {

// Which part of the stored frame holds the shown picture, in pixels: the
// whole frame's size, then the size and top-left corner of the part.
struct frame_region {
  std::int32_t frame_width = 0;
  std::int32_t frame_height = 0;
  std::int32_t region_width = 0;
  std::int32_t region_height = 0;
  std::int32_t region_x = 0;
  std::int32_t region_y = 0;
  bool operator==(const frame_region&) const = default;
};

}  // namespace oxel::video
