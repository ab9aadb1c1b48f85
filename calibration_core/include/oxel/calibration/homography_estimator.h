#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "oxel/calibration/ransac.h"
#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// Fits the 3x3 homography H that maps 2D source positions onto destination
// positions, from correspondences named by ids: the direct linear transform
// on all of them, or inside the voting estimator.
class homography_estimator {
 public:
  using vector2 = math::vector<2, double>;
  using matrix3 = math::matrix<3, 3, double>;
  using point_map = std::map<std::uint64_t, vector2>;

  struct options {
    // Estimate inside voting_ransac instead of on all correspondences.
    bool use_ransac = false;
    // Largest distance between a destination and its mapped source for an inlier.
    double inlier_threshold = 0.005;
    ransac_options ransac{4, 5, 20};
  };

  // The two maps of one estimation, source first.
  struct input {
    point_map source_points;
    point_map destination_points;
  };

  struct result {
    // Row-major; the decomposition's scale (unit norm) up to the orientation sign.
    matrix3 homography;
    // The mean distance between the destinations and the mapped sources used.
    double error = 0.0;
    // The ids used, ascending.
    std::vector<std::uint64_t> inliers;
  };

  // The default options.
  homography_estimator();
  explicit homography_estimator(const options& settings);

  // Copies the maps (unless they are the estimator's own) and estimates from
  // the ids both hold. Fewer than 4 give the identity with error 0 and no inliers.
  // With RANSAC the vote's winners and every successful consensus are grown
  // to the inliers of their own fits; the largest set found is fitted.
  result compute(const input& points);
  // The direct linear transform on exactly these ids, which both maps must
  // hold (std::out_of_range otherwise).
  result fit_direct(const std::vector<std::uint64_t>& ids) const;

  const options& get_options() const { return options_; }
  const input& get_points() const { return points_; }

 private:
  bool is_inlier(std::uint64_t id, const matrix3& homography) const;
  bool is_within(std::uint64_t id, const matrix3& homography, double threshold) const;
  // Fits `seed`, then the candidates that lie near that fit, until the set
  // repeats, within 4, 2 and then 1 times the inlier threshold; empty when
  // it falls below four.
  result refine(const std::vector<std::uint64_t>& seed, const std::vector<std::uint64_t>& candidates) const;

  options options_;
  input points_;
};

}  // namespace oxel::calibration
