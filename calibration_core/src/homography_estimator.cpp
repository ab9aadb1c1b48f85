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

  result voted;
  const voting_ransac<matrix3> voting(
      options_.ransac,
      [this](const std::vector<std::uint64_t>& ids, matrix3& homography, double& error) {
        const result fitted = fit_direct(ids);
        homography = fitted.homography;
        error = fitted.error;
        return true;
      },
      [this](std::uint64_t id, const matrix3& homography) { return is_inlier(id, homography); });
  std::vector<std::vector<std::uint64_t>> consensuses;
  const bool won = voting.estimate(candidates, voted.homography, voted.inliers, voted.error, &consensuses);

  // A 4-point fit of noisy positions strays away from its sample, and a
  // sample holding an outlier can still gather a small consensus: with many
  // outliers few correspondences win more than half of the votes. The
  // winners, and each consensus, only seed the set: each seed is refitted on
  // the inliers of its own fit until the set no longer changes, and the
  // largest set found (the smaller error among equal ones) is the result.
  std::vector<const std::vector<std::uint64_t>*> seeds;
  if (won) seeds.push_back(&voted.inliers);
  for (const std::vector<std::uint64_t>& consensus : consensuses) seeds.push_back(&consensus);
  result best;
  bool found = false;
  for (const std::vector<std::uint64_t>* seed : seeds) {
    // A seed inside the largest set found would most likely grow to that
    // set again: it is skipped.
    if (found && std::all_of(seed->begin(), seed->end(), [&](std::uint64_t id) {
          return std::binary_search(best.inliers.begin(), best.inliers.end(), id);
        }))
      continue;
    result refined = refine(*seed, candidates);
    if (refined.inliers.size() < options_.ransac.min_inliers) continue;
    if (!found || refined.inliers.size() > best.inliers.size() ||
        (refined.inliers.size() == best.inliers.size() && refined.error < best.error)) {
      best = std::move(refined);
      found = true;
    }
  }
  return found ? best : voted;
}

homography_estimator::result homography_estimator::refine(const std::vector<std::uint64_t>& seed,
                                                          const std::vector<std::uint64_t>& candidates) const {
  // A seed of a few clustered points fits badly far from them: the set grows
  // first within a wider distance, which the later rounds narrow to the
  // inlier threshold.
  constexpr double widths[] = {4.0, 2.0, 1.0};
  constexpr int max_rounds = 20;
  std::vector<std::uint64_t> set = seed;
  std::sort(set.begin(), set.end());
  for (const double width : widths) {
    const double threshold = width * options_.inlier_threshold;
    for (int round = 0; round < max_rounds; ++round) {
      if (set.size() < min_correspondences) return {};
      const result fitted = fit_direct(set);
      std::vector<std::uint64_t> next;
      for (const std::uint64_t id : candidates)
        if (is_within(id, fitted.homography, threshold)) next.push_back(id);
      if (next == set) {
        if (width == 1.0) return fitted;
        break;
      }
      set = std::move(next);
    }
  }
  return set.size() < min_correspondences ? result{} : fit_direct(set);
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
  return is_within(id, homography, options_.inlier_threshold);
}

bool homography_estimator::is_within(std::uint64_t id, const matrix3& homography, double threshold) const {
  const vector2 mapped = homography.transform_homogeneous(points_.source_points.at(id));
  return math::distance(points_.destination_points.at(id), mapped) <= threshold;
}

}  // namespace oxel::calibration
