#pragma once

#include <array>
#include <vector>

#include "oxel/math/vector.h"

namespace oxel {

// The four tone curves of a colour correction, each a list of control points
// (x, y) in 0..1 in increasing x.
struct color_curves {
  using point = math::vector<2, double>;
  enum channel : int { red = 0, green = 1, blue = 2, master = 3 };
  static constexpr int count = 4;

  // Four straight curves from (0, 0) to (1, 1): no change.
  static color_curves identity() {
    color_curves c;
    for (auto& curve : c.curves) curve = {point(0.0, 0.0), point(1.0, 1.0)};
    return c;
  }

  std::array<std::vector<point>, count> curves;
};

}  // namespace oxel
