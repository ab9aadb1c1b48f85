#pragma once

#include <cstdint>

// The row kernels of the BGR to YV12 conversion, shared with its tests.
namespace oxel::detail {

// One pair of picture rows (top row first) of `width` BGR pixels: the Y bytes
// of both rows and the Cr (V) and Cb (U) bytes of their 2 x 2 blocks, (width +
// 1) / 2 of them. Without a second row (the last of an odd height) the first
// row's Y and the chroma of its pixels alone are written; a block of a last
// odd column holds that column's pixels.
struct yv12_row_pair {
  const std::uint8_t* bgr0;
  const std::uint8_t* bgr1;  // null: no second row
  std::uint8_t* y0;
  std::uint8_t* y1;
  std::uint8_t* v;
  std::uint8_t* u;
};

// Plain form, the definition the vector one is held to; columns from `first`
// (even) on.
void convert_yv12_row_pair_plain(const yv12_row_pair& rows, int first, int width);
// Sixteen pixels at a time with SSSE3, the rest plainly; the plain form on
// processors without SSSE3.
void convert_yv12_row_pair(const yv12_row_pair& rows, int width);

}  // namespace oxel::detail
