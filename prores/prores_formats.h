#pragma once
// The pixel formats the decoder knows, with the numbers its size rules use.

#include <cstdint>

namespace prores_detail {

struct pixel_format_info {
  std::uint32_t code;
  int bytes_per_pixel;  // 8 for v210, with divisor 3
  int divisor;          // 3 for v210, else 1
  int precision;        // of the inverse transform; 0 when no kernel is ever chosen
};

// The entry of `code`, or one with 0 bytes per pixel for an unknown code.
pixel_format_info format_info(std::uint32_t code);

}  // namespace prores_detail
