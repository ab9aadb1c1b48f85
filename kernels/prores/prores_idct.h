#pragma once
// Dequantisation and inverse DCT of one coded block, at full size (8x8) or
// reduced to (8 >> hshift) x (8 >> vshift) samples for the smaller decodes.

#include <cstdint>

// Reads the reduced block's coefficients (raster order, 16-byte aligned) and
// the 64-entry scaled matrix (raster order of the 8x8 block), writes the
// reduced block's samples centred on zero at `precision` bits (8, 10 or 13).
// Returns 14 - precision.
using prores_idct_kernel = int (*)(const std::int16_t* coefficients, std::int16_t* samples,
                                   int precision, const std::int16_t* matrix);

// The vector kernel for a shift pair (hshift, vshift), each 0 or 1.
prores_idct_kernel prores_select_idct_kernel(int hshift, int vshift);

// A kernel of the same form for two consecutive blocks (the second's
// coefficients and samples 64 entries after the first's), giving what the
// one-block kernel gives for each; null when the processor or the shift pair
// has none.
prores_idct_kernel prores_select_idct_pair_kernel(int hshift, int vshift);

namespace prores_kernels {

// Plain reference kernels, the definition the vector ones are tested against.
prores_idct_kernel reference_idct_kernel(int hshift, int vshift);

}  // namespace prores_kernels
