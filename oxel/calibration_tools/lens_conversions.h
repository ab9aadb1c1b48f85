#pragma once

#include <algorithm>
#include <cmath>

namespace oxel::calibration {

// A projector's throw ratio (distance / image width) as its horizontal field
// of view in degrees; a ratio of 0 or less counts as the smallest double.
inline double throw_ratio_to_fov(double ratio) {
  return 2.0 * std::atan(0.5 / std::max(ratio, 2.220446049250313e-16)) * 57.29577951308232;
}

// The inverse: a field of view in degrees as a throw ratio.
inline double fov_to_throw_ratio(double fov_degrees) { return 0.5 / std::tan(fov_degrees * 0.008726646259971648); }

}  // namespace oxel::calibration
