/*
 * Finds the projection of one device from known 3D points and their observed pixels. The input is
 * first cut down to ids present in both maps and flattened into parallel arrays, and the later
 * steps address points by position in those arrays. A model is then fitted by a linear solve or by
 * EPnP, either on the whole set or inside RANSAC, which also narrows the stored observations to
 * the inliers. If the error is low enough, bundle adjustment with a single device polishes the
 * result from what the earlier steps left behind.
 */
#include "oxel/calibration/device_resection.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "oxel/calibration/bundle_adjustment_ceres.h"
#include "oxel/calibration/bundle_adjustment_lbfgs.h"
#include "oxel/calibration/dense_matrix.h"
#include "oxel/calibration/svd.h"
#include "oxel/calibration/random_draws.h"
#include "oxel/vision/pose/epnp.h"

namespace oxel::calibration {

namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;
using matrix34 = math::matrix<3, 4, double>;
using matrix4 = math::matrix<4, 4, double>;

math::matrix<3, 3, double> covariance_of(const std::vector<vector3>& points, const vector3& centroid) {
  matrix3 c = matrix3::zero();
  // One point has no spread, and the n - 1 divisor below would be zero.
  if (points.size() < 2) return c;
  for (const vector3& p : points) c += math::outer_product(p - centroid, p - centroid);
  return c * (1.0 / static_cast<double>(points.size() - 1));
}

vector3 centroid_of(const std::vector<vector3>& points) {
  vector3 sum{0.0, 0.0, 0.0};
  for (const vector3& p : points) sum += p;
  return points.empty() ? sum : sum / static_cast<double>(points.size());
}

}  // namespace

// The axes are built from the centroid, so the class must declare centroid before axes; members
// are initialised in declaration order, not in the order written here.
point_set_principal_axes::point_set_principal_axes(const std::vector<vector3>& points)
    : centroid(centroid_of(points)), axes(covariance_of(points, centroid)) {
  axes.decompose();
  axes.sort();
}

vector3 point_set_principal_axes::principal_deviations() const {
  // Rounding can leave a variance slightly below zero for flat point sets; the clamp keeps the
  // square root from giving NaN.
  return {std::sqrt(std::max(axes.w[0], 0.0)), std::sqrt(std::max(axes.w[1], 0.0)),
          std::sqrt(std::max(axes.w[2], 0.0))};
}

matrix34 normalized_dlt(const std::vector<dlt_correspondence>& correspondences) {
  std::vector<vector3> points;
  points.reserve(correspondences.size());
  for (const dlt_correspondence& c : correspondences) points.push_back(c.point);
  const vector3 centre = centroid_of(points);
  double mean_distance = 0.0;
  for (const vector3& p : points) mean_distance += math::length(p - centre);
  if (!points.empty()) mean_distance /= static_cast<double>(points.size());
  // Brings the mean distance from the centroid to sqrt(3), which keeps the columns of the system
  // at similar magnitudes. A mean distance of 2 gives s = 0.866; coincident points have distance 0
  // and keep scale 1.
  const double s = mean_distance != 0.0 ? std::sqrt(3.0) / mean_distance : 1.0;
  const matrix4 t = matrix4::scaling(s, s, s) * matrix4::translation(-centre[0], -centre[1], -centre[2]);

  const std::size_t n = correspondences.size();
  dense_matrix a(2 * n, 12);
  for (std::size_t i = 0; i < n; ++i) {
    const vector3 x = t.transform_point(correspondences[i].point);
    const double px = correspondences[i].pixel[0], py = correspondences[i].pixel[1], w = correspondences[i].pixel[2];
    // Both rows come from the cross product of the homogeneous pixel (px, py, w) with P x, which
    // vanishes when the two agree. This row states py * P2 x = w * P1 x, the next one w * P0 x =
    // px * P2 x, with P0 to P2 the rows of P.
    const double first[12] = {0, 0, 0, 0, -w * x[0], -w * x[1], -w * x[2], -w, py * x[0], py * x[1], py * x[2], py};
    const double second[12] = {w * x[0], w * x[1], w * x[2], w, 0, 0, 0, 0, -px * x[0], -px * x[1], -px * x[2], -px};
    for (int c = 0; c < 12; ++c) {
      a(2 * i, static_cast<std::uint64_t>(c)) = first[c];
      a(2 * i + 1, static_cast<std::uint64_t>(c)) = second[c];
    }
  }
  const svd decomposition(a);
  matrix34 normalised;
  for (int k = 0; k < 12; ++k) normalised.data()[k] = decomposition.v(static_cast<std::uint64_t>(k), 11);
  // The solution maps normalised points, so multiplying by t on the right makes it accept the
  // original coordinates.
  return normalised * t;
}

projection_model device_resection::compute(const problem& input) {
  problem_ = input;
  model_ = projection_model();

  // Only points both observed and known take part.
  for (auto it = problem_.observations.begin(); it != problem_.observations.end();)
    it = problem_.point_priors.count(it->first) != 0 ? std::next(it) : problem_.observations.erase(it);
  for (auto it = problem_.point_priors.begin(); it != problem_.point_priors.end();)
    it = problem_.observations.count(it->first) != 0 ? std::next(it) : problem_.point_priors.erase(it);
  ids_.clear();
  points_.clear();
  pixels_.clear();
  ids candidates;
  for (const auto& [id, o] : problem_.observations) {
    // Candidates are positions in the three parallel arrays, not observation ids; ids_ translates
    // back.
    candidates.push_back(ids_.size());
    ids_.push_back(id);
    points_.push_back(problem_.point_priors.at(id).position);
    pixels_.push_back(vector2{o.x, o.y});
  }

  if (candidates.size() < minimum_correspondences()) return model_;
  // Mode 2 is settled from the shape of the points: 1 (EPnP) when flat, 0 (linear solve)
  // otherwise. The unmatched priors are already erased, so they do not influence the choice.
  if (settings_.mode == 2) settings_.mode = is_planar() ? 1 : 0;

  double error = DBL_MAX;
  bool estimated = false;
  // With exactly the minimum number of points there is no smaller subset to sample, so they are
  // fitted directly.
  if (settings_.use_ransac && candidates.size() > minimum_correspondences())
    estimated = estimate_with_ransac(candidates, error);
  else
    estimated = fit(candidates, model_, error);

  if (estimated && settings_.refine && settings_.max_refine_error > error) refine_model();
  return model_;
}

bool device_resection::is_planar() const {
  std::vector<vector3> points;
  for (const auto& entry : problem_.point_priors) points.push_back(entry.second.position);
  const vector3 d = point_set_principal_axes(points).principal_deviations();
  const double largest = std::max({d[0], d[1], d[2]});
  const double smallest = std::min({d[0], d[1], d[2]});
  // Flat means the thinnest direction is small relative to the widest. With a ratio of 0.1,
  // deviations 2, 1 and 0.05 give 0.2 > 0.05 and count as planar; coincident points give 0 > 0 and
  // do not.
  return largest * settings_.planarity_ratio > smallest;
}

bool device_resection::fit(const ids& chosen, projection_model& model, double& error) const {
  matrix34 p;
  if (settings_.mode == 0) {
    std::vector<dlt_correspondence> pairs;
    pairs.reserve(chosen.size());
    for (const std::uint64_t at : chosen) pairs.push_back({points_[at], vector3{pixels_[at][0], pixels_[at][1], 1.0}});
    p = normalized_dlt(pairs);
  } else {
    const intrinsic_prior& k = problem_.intrinsic_prior;
    const matrix3 intrinsics(k.focal, k.skew, k.principal_point[0], 0.0, k.focal * k.aspect_ratio,
                             k.principal_point[1], 0.0, 0.0, 1.0);
    // EPnP gets rays with the prior intrinsics removed, so it solves for the pose alone; the
    // intrinsics are multiplied back in afterwards.
    const matrix3 inverse = intrinsics.inverse();
    std::vector<vision::epnp::correspondence> rays;
    rays.reserve(chosen.size());
    for (const std::uint64_t at : chosen)
      rays.push_back({points_[at], inverse.transform(vector3{pixels_[at][0], pixels_[at][1], 1.0})});
    matrix34 pose;
    double residual = 0.0;
    vision::epnp solver;
    // The four-point starts draw from the run's generator.
    search_draws draws;
    // Maps the low 15 bits of a draw to the range -0.5 to 0.5: 0 gives -0.5 and 32767 gives 0.5.
    const vision::epnp::beta_draw beta = [&draws] { return (draws.get().next() & 0x7fff) / 32767.0 - 0.5; };
    if (!solver.compute_pose(rays, pose, residual, beta)) return false;
    p = intrinsics * pose;
  }

  std::size_t behind = 0;
  for (const std::uint64_t at : chosen) behind += p.transform_point(points_[at])[2] < 0.0;
  // P and -P project to the same pixels, so the sign has to be chosen by depth, where negative
  // means behind. With 6 points, 3 behind are enough to flip.
  if (behind >= chosen.size() / 2) p = p * -1.0;

  model.from_projection_matrix(p);
  std::vector<projection_model::correspondence> pairs;
  pairs.reserve(chosen.size());
  for (const std::uint64_t at : chosen) pairs.push_back({points_[at], pixels_[at]});
  error = model.mean_reprojection_error(pairs);
  return true;
}

bool device_resection::estimate_with_ransac(const ids& candidates, double& error) {
  const auto score = [this](std::uint64_t at, const projection_model& model) {
    return math::length(model.project(points_[at]) - pixels_[at]);
  };
  const ransac<projection_model> estimator(
      settings_.ransac.min_points, settings_.ransac.min_inliers, settings_.ransac.max_iterations,
      [this](const ids& chosen, projection_model& model, double& e) { return fit(chosen, model, e); },
      [this, score](std::uint64_t id, const projection_model& model) {
        return score(id, model) <= settings_.inlier_threshold;
      },
      score);
  ids inliers;
  bool estimated = estimator.estimate(candidates, model_, inliers, error);

  std::map<std::uint64_t, observation> kept;
  // Inliers are array positions and are turned back into ids here. Refinement later reads these
  // reduced observations, so outliers do not enter the adjustment.
  for (const std::uint64_t at : inliers) kept[ids_[at]] = problem_.observations.at(ids_[at]);
  problem_.observations = kept;
  // When the estimator reports failure but leaves exactly the minimum set of inliers, that set is
  // still fitted directly.
  if (!estimated && inliers.size() == minimum_correspondences()) estimated = fit(inliers, model_, error);
  return estimated;
}

void device_resection::refine_model() {
  bundle_adjustment_problem adjustment;
  adjustment.intrinsic_priors[0] = problem_.intrinsic_prior;
  adjustment.pose_priors[0] = problem_.pose_prior;
  adjustment.observations[0] = problem_.observations;
  adjustment.point_priors = problem_.point_priors;
  adjustment.distance_constraints = problem_.distance_constraints;
  // The only device has id 0, the same key as in the prior and observation maps above and in the
  // lookups of the result below.
  const bundle_adjustment::device_map devices{{0, model_}};
  bundle_adjustment::point_map points;
  for (const auto& [id, prior] : problem_.point_priors) points[id] = prior.position;

  if (settings_.adjuster != 0) {
    bundle_adjustment_ceres adjuster(settings_.adjustment);
    adjuster.solve(adjustment, devices, points);
    model_ = adjuster.devices().at(0);
  } else {
    bundle_adjustment_lbfgs adjuster(settings_.adjustment);
    adjuster.solve(adjustment, devices, points);
    model_ = adjuster.devices().at(0);
  }
}

}  // namespace oxel::calibration
