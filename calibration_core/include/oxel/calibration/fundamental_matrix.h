#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "oxel/calibration/bundle_adjustment.h"
#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// The two-view model of devices a and b that observed the same points: their
// pixel correspondences (normalised image units), their priors and the
// fundamental matrix F with x_a^T F x_b = 0 for homogeneous pixels (x, y, 1).
// F comes from the eight-point method in coordinates normalised by the prior
// intrinsics, optionally refined with one radial term per device, then forced
// to rank 2 and scaled to a largest absolute entry of 1.
class fundamental_matrix {
 public:
  using vector2 = math::vector<2, double>;
  using matrix3 = math::matrix<3, 3, double>;
  using matrix34 = math::matrix<3, 4, double>;

  // Appends the pixels of every point id both maps hold, ascending; true
  // when at least 8 pairs are then collected.
  bool collect_pairs();
  void estimate();
  // The mean distance of each pixel from the other's epipolar line; DBL_MAX
  // for a degenerate line.
  double pair_error(const vector2& pixel_a, const vector2& pixel_b) const;
  // The mean pair error of the collected pairs; DBL_MAX without pairs.
  double mean_error() const;
  // The pose [R | t] of device b relative to device a (b = R a + t, |t| = 1)
  // from the essential matrix K_a^T F K_b: the one candidate that puts the
  // collected points in front of both devices. False when none or more than
  // one does.
  bool relative_pose(const matrix3& intrinsics_a, const matrix3& intrinsics_b, matrix34& pose) const;

  bool refine = false;
  // w of the refinement's robust term sqrt(s^2 + w) - sqrt(w).
  double robust_scale = 0.001;
  bool verbose = false;
  std::array<calibration::intrinsic_prior, 2> intrinsic_prior;
  std::array<calibration::pose_prior, 2> pose_prior;
  std::map<std::uint64_t, vector2> pixels_a;
  std::map<std::uint64_t, vector2> pixels_b;
  std::vector<vector2> pairs_a;
  std::vector<vector2> pairs_b;
  matrix3 matrix;

 private:
  matrix3 refined(const matrix3& linear, const std::vector<vector2>& normalised_a,
                  const std::vector<vector2>& normalised_b) const;
};

// The intrinsic matrix [[f, s, cx], [0, f a, cy], [0, 0, 1]] of a prior
// (absolute principal point).
math::matrix<3, 3, double> intrinsic_matrix_of(const intrinsic_prior& prior);

// Intrinsic matrices of every device of the pairs' fundamental matrices:
// the aspect ratio, focal, skew and principal point of each are moved by
// L-BFGS (`iterations` steps and history) until every K_a^T F K_b is as near
// a valid essential matrix as the priors allow. Devices start at their prior
// (or focal 1, centred); a value of zero variance is held.
std::map<std::uint64_t, math::matrix<3, 3, double>> estimate_intrinsics_from_fundamentals(
    std::uint32_t iterations, bool verbose,
    const std::map<std::pair<std::uint64_t, std::uint64_t>, math::matrix<3, 3, double>>& fundamentals,
    const std::map<std::uint64_t, intrinsic_prior>& priors);

}  // namespace oxel::calibration
