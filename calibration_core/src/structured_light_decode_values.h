#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "calibration_core/src/structured_light_decode_light.h"
#include "oxel/calibration/structured_light_decode.h"
#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::calibration::detail {

// What the decode program reads of each camera pixel, four values a texel of
// a 16-bit RGBA volume, each the sum of a pixel's three channels (0 to 765,
// three times its intensity) plus `value_offset`:
// - paired bits ("Gray Inverted"): one value a pair, the picture's sum less
//   its inverse's, the x bits from the finest, then the y bits;
// - otherwise: the white picture's sum, the black's, then one a code
//   picture (the slices of slice_pictures).
constexpr int value_offset = 32768;
int decode_value_count(const structured_light::binary_code& code);
// Texels of four values that hold decode_value_count.
int decode_value_slices(const structured_light::binary_code& code);

// A rectangle of the pictures: its corner and size in pixels.
struct picture_tile {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Texel slice `slice` of the values of `tile`'s pixels into `out`: the
// tile's width x height texels, row after row, four 16-bit values a texel
// (the last slice's unused lanes hold `value_offset`). The pictures hold
// every picture the decode reads, all of one size. A pair whose `light`
// (one a value, or none) holds gains is its picture and its inverse each
// taken to the white's light first; one with a margin is its difference
// less the margin (its sign kept, a level from none at least), so that the
// decode program's noise margin counts the light too. Each row written is
// given to `rows` where there is one.
class pair_resolution;
// What pack_decode_values takes off the difference of a pair of this light,
// in levels of the three channels' sum.
int taken_off(const pair_light& light);
// The paired bits' bound, 2 of the output's pixels, in code positions along
// x and y. The frames are drawn a pixel a position over an extent (the
// output's size where the parameters give it, else the code's total
// resolution) up to the code's positions, and stretched over a larger one,
// a position then (extent / resolution_) pixels: there the bound is less
// than 2 positions. 2 for a code without positions.
std::array<float, 2> position_reach(const decode_parameters& parameters, const structured_light::binary_code& code);
void pack_decode_values(const std::vector<picture<3>>& pictures, const structured_light::binary_code& code,
                        const picture_tile& tile, int slice, std::uint16_t* out,
                        const std::vector<pair_light>& light = {}, pair_resolution* rows = nullptr);

}  // namespace oxel::calibration::detail
