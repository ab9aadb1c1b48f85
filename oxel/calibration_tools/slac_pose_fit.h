#pragma once

// The pose fit of a projector's solve: the linear solve taken on to the
// projection that places its pairs best (least squares of the reprojections,
// which the linear solve only approaches), and how well the pairs fix that
// pose: the covariance of the pose from the pairs' spread and their
// residuals, sigma^2 (J^T J)^-1 with J the Jacobian of the reprojections at
// the solution and sigma the residuals' deviation.
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"

namespace oxel::calibration {

struct pose_uncertainty {
  // False where the pairs leave the pose open (too few, or a direction of
  // the parameters they do not constrain, as pairs on one plane leave the
  // distance against the focal length).
  bool determined = false;
  // One deviation along the least certain direction: of the position (scene
  // units) and of the turn (degrees).
  double position = 0.0;
  double degrees = 0.0;
  // The residuals' deviation, normalised units of the projector's picture.
  double residual = 0.0;
};

// The uncertainty of the pose of `projection` (rows 0 to 2: the 3x4
// projection onto normalised pixels) from the pairs `points` (world) and
// `pixels` (undistorted, normalised). With `lens_free` the lens is solved
// with the pose (all eleven parameters of the projection); without, it is
// the projector's known lens and only the pose's six are.
pose_uncertainty estimate_pose_uncertainty(const calibration_3d_interface::matrix4& projection,
                                           const std::vector<calibration_3d_interface::vector3>& points,
                                           const std::vector<calibration_3d_interface::vector2>& pixels,
                                           bool lens_free);

// Takes the projection of `solved` (lens free) on by Gauss-Newton steps to
// the least squares of its active pairs' reprojections; the calibration
// keeps its lists. Nothing where the pairs do not determine a step (too
// few, one plane) or no step lowers the squares.
void refine_projection(calibration_3d_interface& solved);

}  // namespace oxel::calibration
