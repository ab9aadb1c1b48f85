#pragma once

#include <cstdint>

#include "oxel/math/quad.h"

namespace oxel::sg::detail {

// The coverage image's side in pixels.
constexpr int coverage_size = 128;

// Extends `q` by the texture coordinates a coverage image holds: each of the
// `pixel_count` BGRA pixels whose blue byte is above 128 carries u = red / 255
// and v = green / 255. Of the extensions by u, u - 1 and u + 1 the one of the
// smallest area is kept, so that a surface whose texture wraps around (a
// cylinder's seam) gets a narrow quad across the seam rather than a wide one.
// At the end a quad whose minimum x lies below 0 is shifted right by 1.
void extend_coverage(math::quad& q, const std::uint8_t* bgra, int pixel_count);

}  // namespace oxel::sg::detail
