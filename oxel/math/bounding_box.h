#pragma once

#include <algorithm>
#include <span>

#include "oxel/math/vector.h"

namespace oxel::math {

// An axis-aligned box: the minimum corner, then the maximum corner.
class bounding_box {
 public:
  bounding_box() = default;
  bounding_box(const vector<3, double>& minimum, const vector<3, double>& maximum)
      : minimum(minimum), maximum(maximum) {}

  vector<3, double> get_center() const { return (maximum + minimum) * 0.5; }
  vector<3, double> get_half_size() const { return (maximum - minimum) * 0.5; }

  // Component-wise minimum and maximum with the point.
  void add_point(const vector<3, double>& p) {
    for (int i = 0; i < 3; ++i) {
      minimum[i] = std::min(minimum[i], p[i]);
      maximum[i] = std::max(maximum[i], p[i]);
    }
  }

  void add_points(std::span<const vector<3, double>> points) {
    for (const auto& p : points) add_point(p);
  }

  vector<3, double> minimum;
  vector<3, double> maximum;
};

}  // namespace oxel::math
