#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <map>

#include "oxel/calibration/bundle_adjustment.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// Reconstructs the points of a calibration problem from devices of known
// projection: every device pair triangulates the points both observe (with
// filters on the two rays), a point's pair estimates are averaged, then each
// point alone is refined to its least reprojection error over its observers.
// The object is its settings.
class multi_view_triangulation {
 public:
  using device_map = std::map<std::uint64_t, projection_model>;
  using observation_map = std::map<std::uint64_t, observation>;
  using point_map = std::map<std::uint64_t, math::vector<3, double>>;

  // Largest distance between the two rays at their closest points (scene units).
  double max_residual = DBL_MAX;
  // Least number of distinct devices whose pairs estimated a point.
  std::uint64_t min_ray_count = 2;
  // Least angle between the two rays, degrees.
  double min_ray_angle = 0.0;
  // Distance of the point from each of the two device centres.
  double min_ray_length = 0.0;
  double max_ray_length = DBL_MAX;
  // Told the progress, 0 to 1; asked between units of work (true skips the rest).
  std::function<void(double)> progress;
  std::function<bool()> cancel;

  point_map triangulate(const device_map& devices,
                        const std::map<std::uint64_t, observation_map>& observations) const;
  // The filtered two-ray triangulation of the points both devices observe.
  point_map triangulate_pair(const observation_map& a, const observation_map& b, const projection_model& model_a,
                             const projection_model& model_b) const;
};

}  // namespace oxel::calibration
