#pragma once

#include <cstdint>

#include "oxel/math/quad.h"

namespace oxel::sg::detail {

// The coverage image's side in pixels.
constexpr int coverage_size = 128;

// Extends `q` by the texture coordinates of a coverage image read back as
// `pixel_count` BGR pixels: each pixel whose blue byte is above 128 carries
// u = red / 255 and v = green / 255. Of the extensions by u, u - 1 and u + 1
// the narrowest box wins (areas taken at least 1e-8 along each side; a tie
// keeps the plain one), so that a surface whose texture wraps around (a
// cylinder's seam) gets a narrow box across the seam rather than a wide one.
// At the end a box whose minimum x lies below 0 is shifted right by 1.
void extend_coverage(math::quad& q, const std::uint8_t* bgr, int pixel_count);

}  // namespace oxel::sg::detail
