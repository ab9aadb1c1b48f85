#pragma once

#include <cstdint>
#include <functional>

#include "oxel/calibration/bundle_adjustment.h"

namespace oxel::calibration {

// The bundle adjuster on the non-linear least-squares solver: every device
// is one block of 13 values (angle-axis rotation, translation, aspect ratio,
// focal, skew, principal offset, k1, k2), every point a block of 3; the
// Levenberg-Marquardt solver eliminates the points first (sparse Schur).
// While it runs, `devices` shows the current iterate after every iteration.
class bundle_adjustment_ceres final : public bundle_adjustment {
 public:
  // The cost functors, the observation loss and the iteration callback live
  // with the solver's headers in the adjuster's source.
  struct reprojection_error;
  struct model_position_error;
  struct model_rotation_error;
  struct reconstruction_distance_error;
  struct trivial_error;
  class reprojection_loss_function;
  class iteration_callback;

  explicit bundle_adjustment_ceres(const options& options) : bundle_adjustment(options) {}

  void solve(const bundle_adjustment_problem& problem, const device_map& devices, const point_map& points) override;
};

}  // namespace oxel::calibration
