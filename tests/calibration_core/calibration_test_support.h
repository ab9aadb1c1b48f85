#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

#include "oxel/calibration/dense_matrix.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/math/matrix.h"
#include "oxel/math/rotation.h"
#include "tests/oxel/math/math_test_support.h"

namespace oxel::calibration::calibration_test {

using math::math_test::seeded_random;
using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;
using matrix4 = math::matrix<4, 4, double>;

// A dense matrix of uniform values in [-1, 1].
inline dense_matrix random_dense_matrix(seeded_random& random, std::uint64_t rows, std::uint64_t cols) {
  dense_matrix m(rows, cols);
  for (std::uint64_t r = 0; r < rows; ++r)
    for (std::uint64_t c = 0; c < cols; ++c) m(r, c) = random.uniform(-1.0, 1.0);
  return m;
}

// The projector of the synthetic scenes: focal 1.2, aspect ratio 1, offset
// (0.02, -0.01), no distortion, 4 units in front of the origin looking at it
// from slightly above and to the side.
inline projection_model synthetic_projector() {
  const matrix3 rotation = math::rotation_x(0.15) * math::rotation_y(-0.2);
  return projection_model(1.0, 1.2, 0.0, vector2(0.02, -0.01), vector2(0.0, 0.0), rotation, vector3(0.1, -0.05, 4.0));
}

// `count` points of the cube [-1, 1]^3 that the projector sees inside its image.
inline std::vector<vector3> points_seen_by(const projection_model& device, seeded_random& random, int count) {
  std::vector<vector3> points;
  while (static_cast<int>(points.size()) < count) {
    const vector3 p = random.point(1.0);
    const vector2 q = device.project(p);
    if (q[0] > 0.02 && q[0] < 0.98 && q[1] > 0.02 && q[1] < 0.98) points.push_back(p);
  }
  return points;
}

}  // namespace oxel::calibration::calibration_test
