#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "oxel/calibration/bundle_adjustment.h"
#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// The point id that stands for the centroid of a point cloud.
inline constexpr std::uint64_t centroid_point_id = ~std::uint64_t{0};

// Moves a reconstruction (devices and points together, every device still
// seeing every point where it did) into the frame of the problem's known
// points, or else of its known device positions (and a centroid prior);
// without references the cloud is centred on the origin with a bounding-box
// half-diagonal of 10.
void align_result(const bundle_adjustment_problem& problem, bundle_adjustment::device_map& devices,
                  bundle_adjustment::point_map& points);

// The similarity [[s R, t], [0, 0, 0, 1]] that maps a's positions onto b's
// over their common ids (ascending); false without a common id.
bool fit_similarity_by_id(const std::map<std::uint64_t, math::vector<3, double>>& a,
                          const std::map<std::uint64_t, math::vector<3, double>>& b,
                          math::matrix<4, 4, double>& transform);
// The same for two lists of equal length; false for empty lists or lists of
// different lengths.
bool fit_similarity(const std::vector<math::vector<3, double>>& a, const std::vector<math::vector<3, double>>& b,
                    math::matrix<4, 4, double>& transform);
// [[s I, c], [0, 0, 0, 1]]: c the bounding box centre, s its half-diagonal
// over 10 (1 for a single point); the identity for no point.
math::matrix<4, 4, double> normalization_transform(const bundle_adjustment::point_map& points);

}  // namespace oxel::calibration
