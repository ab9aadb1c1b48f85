#pragma once

#include <cstdint>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"

namespace oxel::calibration {

// Solves of a device from random subsets of its correspondences, which may
// hold outliers: the subset whose solution fits all correspondences best
// wins. Errors are in normalised image units; each search draws from its
// run's generator (random_draws.h), so one data set gives one result.

// The error of the calibration's projection (times its pose correction with
// `with_pose`) over the given points and pixels, the pixels undistorted;
// stored in c_err, or p_err with `with_pose`.
double compute_correspondence_error(calibration_3d_interface& calibration,
                                    const std::vector<calibration_3d_interface::vector3>& points,
                                    const std::vector<calibration_3d_interface::vector3>& pixels, bool with_pose,
                                    bool nearest);

// Steps the subset size down from all active correspondences (an empty flag
// list makes all active) to leave out up to `subset_fraction` of them, with
// `iteration_budget` trials spread over the sizes and at most 15
// correspondences per trial; with `pose_only` only the pose is fitted. On a
// best error above 0 and below `error_threshold` (any, when it is 0 or less)
// the calibration becomes the best solve and the error is returned;
// otherwise -1 and the calibration stays as it was.
double find_best_calibration(calibration_3d_interface& calibration,
                             const std::vector<calibration_3d_interface::vector3>& points,
                             const std::vector<calibration_3d_interface::vector3>& points_2d,
                             const std::vector<bool>& active, int iteration_budget, double error_threshold,
                             double subset_fraction, bool pose_only);

// Solves the calibration's own lists from `trials` random subsets of `k`
// active correspondences and keeps the best: the lists then hold only the
// formerly active correspondences, the subset's k of them active. -1 when
// fewer than k are active.
double refine_calibration_by_subsets(calibration_3d_interface& calibration, int k, int trials);

// The random draws the last search of this thread took.
std::uint64_t last_subset_search_draws();

}  // namespace oxel::calibration
