#pragma once
// Second-stage packers: v216 rows of 4:2:2 frames into the RGB formats, and
// w216 rows into v210. The even pixel of a pair takes the pair's chroma, the
// odd pixel the mean of its pair's and the next pair's (a row's last pair its
// own). Colour is converted in single precision with round-to-nearest-even,
// the caller's rounding mode restored; exactly `width` pixels a row are
// written with ordinary stores.

#include <cstdint>

// intermediate rows and their row bytes, alpha rows (bytes for `32` and BGRA,
// 16-bit elements for b64a, or null) and their row bytes, destination and
// stride, width, rows, colour matrix code.
using prores_rgb_packer = void (*)(const std::uint8_t* intermediate, int intermediate_row_bytes,
                                   const std::uint8_t* alpha, int alpha_row_bytes, std::uint8_t* destination,
                                   int stride, int width, int rows, int matrix_code);

// The packer of an RGB format (`32`, BGRA, R10k, r210, n302, b64a), with or
// without alpha; null for any other code. `reference` picks the plain one.
prores_rgb_packer prores_select_rgb_packer(std::uint32_t format, bool alpha, bool reference = false);

// w216 rows to v210: groups of six pixels into four words of three 10-bit
// codes; the last group of a row is filled past the width with the word pair
// 0x0080, 0x0010. Nothing is written when the stride cannot hold a row.
// `reference` packs every group plainly.
void prores_pack_v210(const std::uint8_t* intermediate, int intermediate_row_bytes, std::uint8_t* destination,
                      int stride, int width, int rows, bool reference = false);
