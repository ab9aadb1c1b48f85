#pragma once

#include <cfloat>
#include <cstdint>
#include <map>
#include <vector>

#include "oxel/calibration/bundle_adjustment.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/calibration/ransac.h"
#include "oxel/math/matrix.h"
#include "oxel/math/svd.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// The centroid of a point set and the decomposition of its covariance
// (singular values sorted decreasing): the principal directions are the
// columns of `axes.v`, the spread along each the square root of its value.
// Centroid zero and covariance zero for an empty set; the covariance is
// divided by n - 1 (zero for a single point).
struct point_set_principal_axes {
  explicit point_set_principal_axes(const std::vector<math::vector<3, double>>& points);

  // Square roots of the three singular values, largest first.
  math::vector<3, double> principal_deviations() const;

  math::vector<3, double> centroid;
  math::svd<3, 3> axes;
};

// A 3D point and its homogeneous normalised pixel (x, y, w).
struct dlt_correspondence {
  math::vector<3, double> point;
  math::vector<3, double> pixel;
};

// The 3x4 projection of the correspondences by the direct linear transform
// on points moved to their centroid and scaled to a mean distance of
// sqrt(3). Defined up to scale and sign.
math::matrix<3, 4, double> normalized_dlt(const std::vector<dlt_correspondence>& correspondences);

// The projection model of one camera or projector from known 3D points and
// the device's observations of them: a full linear estimate (at least six
// correspondences) or the pose from the prior's intrinsics (at least four),
// optionally inside RANSAC, then optionally refined by a bundle adjustment.
class device_resection {
 public:
  struct settings {
    bool use_ransac = false;
    bool refine = false;
    // Reprojection distance (normalised units) at or below which a RANSAC
    // correspondence is an inlier.
    double inlier_threshold = 0.01;
    // Automatic mode: planar when the smallest principal deviation is below
    // this ratio times the largest.
    double planarity_ratio = 0.05;
    // 0 full linear estimate, 1 pose from known intrinsics, 2 automatic.
    std::int32_t mode = 0;
    // The refinement runs only when the linear estimate's error is below it.
    double max_refine_error = DBL_MAX;
    // 0 the L-BFGS adjuster, any other value the least-squares one.
    std::int32_t adjuster = 0;
    bundle_adjustment::options adjustment;
    ransac_options ransac{6, 6, 100};
  };

  struct problem {
    calibration::intrinsic_prior intrinsic_prior;
    calibration::pose_prior pose_prior;
    std::map<std::uint64_t, observation> observations;
    std::map<std::uint64_t, point_prior> point_priors;
    std::map<index_pair, distance_constraint> distance_constraints;
  };

  explicit device_resection(const settings& options) : settings_(options) {}

  // The model of the device; the default model with too few correspondences.
  projection_model compute(const problem& input);

  // The mode in force (automatic mode is resolved by the first compute that
  // has enough correspondences).
  std::int32_t get_mode() const { return settings_.mode; }
  // The problem of the last compute, its observations reduced to the RANSAC
  // inliers when RANSAC ran.
  const problem& get_problem() const { return problem_; }
  // The minimum number of correspondences of the current mode.
  std::size_t minimum_correspondences() const { return settings_.mode == 1 ? 4 : 6; }

 private:
  using ids = std::vector<std::uint64_t>;

  bool is_planar() const;
  // Fits the correspondences at these positions of the id-ordered lists below.
  bool fit(const ids& chosen, projection_model& model, double& error) const;
  bool estimate_with_ransac(const ids& candidates, double& error);
  void refine_model();

  settings settings_;
  problem problem_;
  projection_model model_;
  // The correspondences of the last compute in ascending id order: the
  // estimators work on positions in these lists instead of map lookups.
  ids ids_;
  std::vector<math::vector<3, double>> points_;
  std::vector<math::vector<2, double>> pixels_;
};

}  // namespace oxel::calibration
