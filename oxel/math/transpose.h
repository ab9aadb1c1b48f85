#pragma once

#include <array>

namespace oxel::math {

// The transpose of the 2x2 matrix (a, b, c, d) in row order: (a, c, b, d),
// written to `out`, which is returned.
inline std::array<double, 4>& transpose_2x2(const std::array<double, 4>& in, std::array<double, 4>& out) {
  const std::array<double, 4> copy = in;  // `in` and `out` may be the same
  out = {copy[0], copy[2], copy[1], copy[3]};
  return out;
}

}  // namespace oxel::math
