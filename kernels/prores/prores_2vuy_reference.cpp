// Plain `2vuy` kernels, written pixel by pixel; the reference of the vector ones.

#include "kernels/prores/prores_2vuy.h"

namespace prores_kernels {
namespace {

// Walks the output one pixel pair at a time and reads each sample straight from its block. The
// luma blocks lie in raster order, so block 2 * v + h covers lower half v and right half h. Rows
// must not exceed 2 * bh, because v stops at 1 and a larger y would index past the block.
template <int chroma_format, int hshift, int vshift>
void reference_kernel(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
                      const std::uint8_t*, int, int, std::intptr_t) {
  constexpr int bw = 8 >> hshift;
  constexpr int bh = 8 >> vshift;
  constexpr int block = bw * bh;
  for (int y = 0; y < rows; ++y) {
    const int v = y >= bh ? 1 : 0;
    const int r = y - v * bh;
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    for (int k = 0; k < bw; ++k) {
      const auto luma = [&](int x) {
        const int h = x >= bw ? 1 : 0;
        return samples[(2 * v + h) * block + r * bw + (x % bw)];
      };
      int cb = 0;
      int cr = 0;
      if constexpr (chroma_format == 2) {
        cb = samples[(4 + 2 * v) * block + r * bw + k];
        cr = samples[(5 + 2 * v) * block + r * bw + k];
      } else {
        // The 4:4:4 chroma blocks run down the left column before the right one, unlike luma. With
        // full-size blocks, k = 5 and y = 9 give x0 = 10, q = 3 and r = 1, so Cb comes from block
        // 10 and Cr from block 11, both at column 2.
        const int x0 = 2 * k;
        const int q = 2 * (x0 >= bw ? 1 : 0) + v;
        cb = samples[(4 + 2 * q) * block + r * bw + (x0 % bw)];
        cr = samples[(5 + 2 * q) * block + r * bw + (x0 % bw)];
      }
      out[4 * k + 0] = code_2vuy(cb);
      out[4 * k + 1] = code_2vuy(luma(2 * k));
      out[4 * k + 2] = code_2vuy(cr);
      out[4 * k + 3] = code_2vuy(luma(2 * k + 1));
    }
  }
}

template <int chroma_format>
prores_output_kernel by_shape(int hshift, int vshift) {
  if (hshift == 0) {
    return vshift == 0 ? reference_kernel<chroma_format, 0, 0> : reference_kernel<chroma_format, 0, 1>;
  }
  return vshift == 0 ? reference_kernel<chroma_format, 1, 0> : reference_kernel<chroma_format, 1, 1>;
}

}  // namespace

// The range check comes first because by_shape takes any nonzero shift as 1.
prores_output_kernel reference_2vuy_kernel(int chroma_format, int hshift, int vshift) {
  if (hshift < 0 || hshift > 1 || vshift < 0 || vshift > 1) return nullptr;
  if (chroma_format == 2) return by_shape<2>(hshift, vshift);
  if (chroma_format == 3) return by_shape<3>(hshift, vshift);
  return nullptr;
}

}  // namespace prores_kernels
