#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The plain CPU formulas the YUV converter's passes are checked against.
namespace oxel::video::yuv_reference {

using rgba_d = std::array<double, 4>;

inline double unit(std::uint8_t v) { return v / 255.0; }

inline rgba_d bt(double y, double cb, double cr, bool bt709) {
  y -= 16.0 / 256.0;
  cb -= 0.5;
  cr -= 0.5;
  if (bt709) return {1.164 * y + 1.793 * cr, 1.164 * y - 0.213 * cb - 0.534 * cr, 1.164 * y + 2.115 * cb, 1.0};
  return {1.164 * y + 1.596 * cr, 1.164 * y - 0.391 * cb - 0.813 * cr, 1.164 * y + 2.018 * cb, 1.0};
}

// The plain formulas of each layout: the colour of destination pixel (x, row)
// of a w x h frame, rows counted from the bottom as GL stores them. Odd sides
// round up: an odd-width 4:2:2 row ends with a whole pair, 4:2:0 chroma planes
// are ((w + 1) / 2) x ((h + 1) / 2), and blocks cover the last column and row.
inline rgba_d reference(const std::vector<std::uint8_t>& f, int code, int w, int h, int x, int row) {
  const std::size_t frame = static_cast<std::size_t>(w) * h;
  const int j = h - 1 - row;  // frame row from the top, for the layouts the pass turns upright
  // Odd sides round up: pixel pairs, chroma samples and 2 x 2 blocks per row and column.
  const std::size_t pairs = static_cast<std::size_t>(w + 1) / 2;
  const std::size_t chroma_rows = static_cast<std::size_t>(h + 1) / 2;
  const auto px = [&](std::size_t i) { return unit(f[i]); };
  switch (code) {
    case 1: {
      const std::size_t i = (static_cast<std::size_t>(row) * w + x) * 3;
      return {px(i + 2), px(i + 1), px(i), 1.0};
    }
    case 8: {
      const std::size_t i = (static_cast<std::size_t>(row) * w + x) * 4;
      return {px(i + 2), px(i + 1), px(i), px(i + 3)};
    }
    case 9: {
      const std::size_t i = (static_cast<std::size_t>(row) * w + x) * 3;
      return {px(i), px(i + 1), px(i + 2), 1.0};
    }
    case 12: {
      const std::size_t i = (static_cast<std::size_t>(row) * w + x) * 4;
      return {px(i), px(i + 1), px(i + 2), px(i + 3)};
    }
    case 13: {
      const std::size_t i = (static_cast<std::size_t>(row) * w + x) * 4;
      return {px(i + 1), px(i + 2), px(i + 3), px(i)};
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 11:
    case 15:
    case 17: {
      // Stored turned (code 11): h pixels across, w rows.
      const int column = code == 11 ? j : x;
      const int stored_row = code == 11 ? x : j;
      const std::size_t row_bytes = 4 * (code == 11 ? chroma_rows : pairs);
      const std::size_t i = static_cast<std::size_t>(stored_row) * row_bytes + static_cast<std::size_t>(column & ~1) * 2;
      const bool odd = column & 1;
      double y, cb, cr;
      if (code == 5) {
        y = px(i + (odd ? 2 : 0)), cr = px(i + 1), cb = px(i + 3);
      } else if (code == 4 || code == 6) {
        y = px(i + (odd ? 2 : 0)), cb = px(i + 1), cr = px(i + 3);
      } else {
        y = px(i + (odd ? 3 : 1)), cb = px(i), cr = px(i + 2);
      }
      rgba_d c = bt(y, cb, cr, code == 15);
      if (code == 17) c[3] = px(pairs * 4 * h + static_cast<std::size_t>(j) * w + x);
      return c;
    }
    case 2:
    case 10: {
      const std::size_t chroma = static_cast<std::size_t>(j / 2) * pairs + x / 2;
      const std::size_t plane = pairs * chroma_rows;
      rgba_d c = bt(px(static_cast<std::size_t>(j) * w + x), px(frame + plane + chroma), px(frame + chroma), false);
      if (code == 10) c[3] = px(frame + 2 * plane + chroma);
      return c;
    }
    case 16: {
      const std::size_t block = (static_cast<std::size_t>(row / 2) * pairs + x / 2) * 8;
      rgba_d c = bt(px(block + (row & 1) * 2 + (x & 1)), px(block + 4), px(block + 5), false);
      c[3] = px(block + 6);
      return c;
    }
    default:
      return {};
  }
}

}  // namespace oxel::video::yuv_reference
