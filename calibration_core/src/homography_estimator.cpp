#include "oxel/calibration/homography_estimator.h"

#include <algorithm>
#include <cstddef>

#include "oxel/calibration/dense_matrix.h"
#include "oxel/calibration/svd.h"

namespace oxel::calibration {

namespace {
constexpr std::size_t min_correspondences = 4;
}  // namespace

homography_estimator::homography_estimator() : options_() {}

homography_estimator::homography_estimator(const options& settings) : options_(settings) {}

homography_estimator::result homography_estimator::compute(const input& points) {
  if (&points != &points_) points_ = points;
  std::vector<std::uint64_t> candidates;
  for (const auto& [id, position] : points_.source_points)
    if (points_.destination_points.count(id)) candidates.push_back(id);

  if (!options_.use_ransac) return fit_direct(candidates);

  result estimate;
  const voting_ransac<matrix3> voting(
      options_.ransac,
      [this](const std::vector<std::uint64_t>& ids, matrix3& homography, double& error) {
        const result fitted = fit_direct(ids);
        homography = fitted.homography;
        error = fitted.error;
        return true;
      },
      [this](std::uint64_t id, const matrix3& homography) { return is_inlier(id, homography); });
  voting.estimate(candidates, estimate.homography, estimate.inliers, estimate.error);
  return estimate;
}

homography_estimator::result homography_estimator::fit_direct(const std::vector<std::uint64_t>& ids) const {
  result fitted;
  const std::size_t n = ids.size();
  std::vector<vector2> sources, destinations;
  for (const std::uint64_t id : ids) {
    sources.push_back(points_.source_points.at(id));
    destinations.push_back(points_.destination_points.at(id));
  }
  if (n < min_correspondences) return fitted;

  // Two rows per correspondence, padded with zero rows to nine for the decomposition.
  dense_matrix a(std::max<std::size_t>(2 * n, 9), 9);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = sources[i][0], y = sources[i][1];
    const double xp = destinations[i][0], yp = destinations[i][1];
    const double row_x[9] = {x, y, 1, 0, 0, 0, -xp * x, -xp * y, -xp};
    const double row_y[9] = {0, 0, 0, x, y, 1, -yp * x, -yp * y, -yp};
    for (int c = 0; c < 9; ++c) {
      a(2 * i, c) = row_x[c];
      a(2 * i + 1, c) = row_y[c];
    }
  }
  const svd decomposition(a);
  matrix3& h = fitted.homography;
  for (int k = 0; k < 9; ++k) h.data()[k] = decomposition.v(k, 8);

  // Most sources should map to a positive third coordinate.
  std::size_t negative = 0;
  for (const vector2& s : sources) negative += h(2, 0) * s[0] + h(2, 1) * s[1] + h(2, 2) < 0.0;
  if (negative >= n / 2) h = -h;

  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += math::distance(destinations[i], h.transform_homogeneous(sources[i]));
  fitted.error = sum / static_cast<double>(n);
  fitted.inliers = ids;
  return fitted;
}

bool homography_estimator::is_inlier(std::uint64_t id, const matrix3& homography) const {
  const vector2 mapped = homography.transform_homogeneous(points_.source_points.at(id));
  return math::distance(points_.destination_points.at(id), mapped) <= options_.inlier_threshold;
}

}  // namespace oxel::calibration
