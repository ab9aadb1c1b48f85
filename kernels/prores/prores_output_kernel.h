#pragma once
// The form every output kernel has: it writes one macroblock of output pixels
// from the macroblock's reconstructed samples.

#include <cstdint>

// destination: the macroblock's top-left output pixel; samples: the
// macroblock sample buffer (16-byte aligned); stride: bytes between output
// rows; rows: output rows to write (1 to 16 >> vshift); then the alpha element
// under the top-left pixel (or null) and its row stride, the colour matrix code
// (1, 6 or 9) and an extra value the kernel families may use.
using prores_output_kernel = void (*)(std::uint8_t* destination, const std::int16_t* samples,
                                      int stride, int rows, const std::uint8_t* alpha,
                                      int alpha_stride, int matrix_code, std::intptr_t extra);
