#pragma once
// Output kernels of 8-bit Y'CbCr 4:2:2 (`2vuy`: Cb, Y'0, Cr, Y'1 per pixel
// pair), from 4:2:2 and 4:4:4 sources at every reduced shape. Samples are at
// precision 8 and written as codes held to 1..254; a 4:4:4 source gives each
// pair the chroma of its left pixel.

#include "kernels/prores/prores_output_kernel.h"

struct prores_2vuy_kernels {
  prores_output_kernel aligned;
  prores_output_kernel unaligned;
};

// The kernel pair for a source chroma format (2 = 4:2:2, 3 = 4:4:4) and a shift
// pair; both members null when there is none.
prores_2vuy_kernels prores_select_2vuy_kernels(int chroma_format, int hshift, int vshift);

namespace prores_kernels {

// Plain reference of the same kernels, for tests.
prores_output_kernel reference_2vuy_kernel(int chroma_format, int hshift, int vshift);

// The code an 8-bit sample maps to: min(254, max(1, s + 128)).
inline std::uint8_t code_2vuy(int sample) {
  const int c = sample + 128;
  return static_cast<std::uint8_t>(c < 1 ? 1 : (c > 254 ? 254 : c));
}

}  // namespace prores_kernels
