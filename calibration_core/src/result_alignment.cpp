/*
 * Moves a bundle adjustment's result into the frame of the known positions. align_result fits a
 * similarity from known to estimated coordinates, by point priors first, then by device positions
 * and the points' centroid, and falls back to normalization_transform when neither fits. The
 * points then take the inverse of that transform and the projection matrices the transform itself,
 * so the projections stay the same.
 */
#include "oxel/calibration/result_alignment.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "oxel/math/cascaded_sum.h"
#include "oxel/math/rigid_transform.h"

namespace oxel::calibration {

namespace {

using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;
using matrix4 = math::matrix<4, 4, double>;
using position_map = std::map<std::uint64_t, vector3>;

constexpr double unset_variance = 0x1p1022;

// The list must not be empty, as the sum is divided by its size; fit_similarity checks that first.
vector3 centroid_of(const std::vector<vector3>& list) {
  math::cascade_sum<vector3> sum(vector3{0.0, 0.0, 0.0});
  for (const vector3& p : list) sum.add(p);
  return sum.get_sum() / static_cast<double>(list.size());
}

double mean_distance(const std::vector<vector3>& list, const vector3& centre) {
  math::cascade_sum<double> sum(0.0);
  for (const vector3& p : list) sum.add(math::length(p - centre));
  return sum.get_sum() / static_cast<double>(list.size());
}

}  // namespace

// Takes the scale from the mean distances to the centroids (2 in a and 6 in b give 3), or 1 where
// all of a coincides, then fits a rigid transform to the scaled points. `transform` is written
// only on success.
bool fit_similarity(const std::vector<vector3>& a, const std::vector<vector3>& b, matrix4& transform) {
  if (a.empty() || a.size() != b.size()) return false;
  const vector3 ca = centroid_of(a), cb = centroid_of(b);
  const double da = mean_distance(a, ca), db = mean_distance(b, cb);
  const double s = da > 0.0 ? db / da : 1.0;
  std::vector<vector3> scaled;
  scaled.reserve(a.size());
  for (const vector3& p : a) scaled.push_back(p * s);
  matrix3 r;
  vector3 t;
  if (!math::find_rigid_transform(r, t, scaled, b)) return false;
  transform = matrix4(r * s, t);
  return true;
}

bool fit_similarity_by_id(const position_map& a, const position_map& b, matrix4& transform) {
  std::vector<vector3> from, to;
  for (const auto& [id, p] : a) {
    const auto other = b.find(id);
    if (other == b.end()) continue;
    from.push_back(p);
    to.push_back(other->second);
  }
  if (from.empty()) return false;
  return fit_similarity(from, to, transform);
}

// Maps the normalized frame to the present one, so its inverse does the normalizing: a box with
// half diagonal 50 gives a scale of 5, and the inverse brings that half diagonal to 10. Coinciding
// points are only moved to the origin.
matrix4 normalization_transform(const bundle_adjustment::point_map& points) {
  if (points.empty()) return matrix4::identity();
  vector3 low{DBL_MAX, DBL_MAX, DBL_MAX}, high{-DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (const auto& [id, p] : points)
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], p[k]);
      high[k] = std::max(high[k], p[k]);
    }
  const vector3 centre = (low + high) * 0.5;
  const double d = math::length((high - low) * 0.5);
  const double s = d > 0.0 ? d / 10.0 : 1.0;
  return matrix4(matrix3::identity() * s, centre);
}

void align_result(const bundle_adjustment_problem& problem, bundle_adjustment::device_map& devices,
                  bundle_adjustment::point_map& points) {
  matrix4 t = matrix4::identity();
  position_map known_points;
  for (const auto& [id, prior] : problem.point_priors) known_points[id] = prior.position;
  if (!fit_similarity_by_id(known_points, points, t)) {
    position_map known_positions, estimated_positions;
    for (const auto& [id, prior] : problem.pose_priors)
      if (prior.position_variance < unset_variance) known_positions[id] = prior.position;
    const auto centroid = problem.point_priors.find(centroid_point_id);
    // The centroid's prior joins the device positions as one more pair, matched below by the mean
    // of the estimated points.
    if (centroid != problem.point_priors.end()) known_positions[centroid_point_id] = centroid->second.position;
    for (const auto& [id, device] : devices) estimated_positions[id] = device.get_center();
    if (!points.empty()) {
      vector3 sum{0.0, 0.0, 0.0};
      for (const auto& [id, p] : points) sum += p;
      estimated_positions[centroid_point_id] = sum / static_cast<double>(points.size());
    }
    if (!fit_similarity_by_id(known_positions, estimated_positions, t)) t = normalization_transform(points);
  }
  const matrix4 inverse = t.inverse();
  for (auto& [id, p] : points) p = inverse.transform_point(p);
  // An old point is t times the new one, so multiplying by t on the right cancels the change.
  // from_projection_matrix divides out the scale that t brings into the last row.
  for (auto& [id, device] : devices) device.from_projection_matrix(device.get_projection_matrix() * t);
}

}  // namespace oxel::calibration
