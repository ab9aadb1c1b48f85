/*
 * Calibrates several devices from point observations they share: it finds starting poses and 3D
 * points in one frame, aligns them, then refines them in four passes. run() copies its inputs into
 * problem_, devices_ and points_, and the later steps read and change these members in place, so
 * their order matters. Without given devices the start comes from two-view models joined into one
 * cloud; with them it comes from triangulation. In both cases devices still unplaced are resected
 * against the points found so far. With the robust setting, outlier rejection after each pass
 * shrinks problem_ itself, so a later pass may see fewer observations.
 */
#include "oxel/calibration/multi_view_calibration.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "oxel/calibration/device_resection.h"
#include "oxel/calibration/multi_view_triangulation.h"
#include "oxel/calibration/ransac.h"
#include "oxel/calibration/result_alignment.h"
#include "oxel/math/cascaded_sum.h"

namespace oxel::calibration {

namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;
using matrix34 = math::matrix<3, 4, double>;
using matrix4 = math::matrix<4, 4, double>;
using observation_map = std::map<std::uint64_t, observation>;

// Shared by both adjusters at construction and by the resection in resect_devices(). The
// refinement passes do not use these values: run_refinement() replaces the adjuster with one built
// from pass_options().
bundle_adjustment::options base_adjuster_options() {
  bundle_adjustment::options o;
  o.verbose = false;
  o.use_pose_priors = true;
  o.optimize_points = true;
  o.optimize_distortion = true;
  o.max_iterations = 5000;
  return o;
}

// An id without a prior yields a value-initialized T, so callers need no separate case for devices
// that came without one.
template <typename T>
T prior_or_default(const std::map<std::uint64_t, T>& priors, std::uint64_t id) {
  const auto it = priors.find(id);
  return it == priors.end() ? T{} : it->second;
}

vector2 pixel_of(const observation& o) { return vector2(o.x, o.y); }

// A default model placed by K [R | t].
projection_model model_from(const matrix3& intrinsics, const matrix34& pose) {
  projection_model model;
  model.from_projection_matrix(intrinsics * pose);
  return model;
}

// Relies on a default-built 3x4 matrix being [I | 0].
matrix34 identity_pose() { return matrix34(); }

}  // namespace

// Averages the estimates of each id into one position, for example (0, 0, 0) and (2, 0, 0) into
// (1, 0, 0). An id with an empty list gets no entry, which also avoids a division by zero.
bundle_adjustment::point_map average_positions(const std::map<std::uint64_t, std::vector<vector3>>& estimates) {
  bundle_adjustment::point_map mean;
  for (const auto& [id, list] : estimates) {
    if (list.empty()) continue;
    math::cascade_sum<vector3> sum(vector3{0.0, 0.0, 0.0});
    for (const vector3& p : list) sum.add(p);
    mean[id] = sum.get_sum() / static_cast<double>(list.size());
  }
  return mean;
}

multi_view_calibration::multi_view_calibration(const settings& options)
    : settings_(options), lbfgs_adjuster_(base_adjuster_options()), ceres_adjuster_(base_adjuster_options()) {}

// Must branch on the same test as run_refinement(), because update_from_adjuster() reads the
// results through this reference.
const bundle_adjustment& multi_view_calibration::get_adjuster() const {
  if (settings_.adjuster == 0) return lbfgs_adjuster_;
  return ceres_adjuster_;
}

// An unset callback counts as not cancelled, so the loops can poll this without a check of their
// own.
bool multi_view_calibration::cancelled() const { return settings_.cancel && settings_.cancel(); }

void multi_view_calibration::report_progress(double value) const {
  if (settings_.progress) settings_.progress(value);
}

// The text is stored before progress drops to zero, so a progress callback that reads the status
// already sees the new stage.
void multi_view_calibration::set_status(const std::string& text) {
  status_ = text;
  report_progress(0.0);
}

// Starts afresh on each call: the problem and devices are overwritten and the points cleared. A
// cancel during initialization returns before alignment, leaving whatever had been placed by then
// in the raw frame of that stage.
void multi_view_calibration::run(const bundle_adjustment_problem& problem, const device_map& given_devices) {
  problem_ = problem;
  devices_ = given_devices;
  points_.clear();
  if (devices_.empty())
    initialize();
  else
    initialize_from_devices();
  if (cancelled()) return;
  align_result();
  if (settings_.refine) run_refinement();
}

// Takes over the adjuster's result, but an empty device map counts as no result and leaves the
// previous devices and points in place. Alignment runs in either case, since an adjustment may
// have shifted the frame.
void multi_view_calibration::update_from_adjuster() {
  const bundle_adjustment& adjuster = get_adjuster();
  if (!adjuster.devices().empty()) {
    devices_ = adjuster.devices();
    points_ = adjuster.points();
  }
  align_result();
}

void multi_view_calibration::align_result() {
  // The namespace qualifier is needed: inside the class the plain name would find this member
  // instead of the free function.
  if (settings_.align) calibration::align_result(problem_, devices_, points_);
}

// Touches problem_ alone. Callers drop the device from their own containers as well: initialize()
// from pair_models, reject_outliers() from devices_.
void multi_view_calibration::remove_device(std::uint64_t id) {
  problem_.intrinsic_priors.erase(id);
  problem_.pose_priors.erase(id);
  problem_.observations.erase(id);
}

// Rewrites the pixels in place as an undistorted camera would see them, because the two-view
// models know no distortion. Devices without an intrinsic prior keep their pixels. The originals
// are lost here, so initialize() takes a copy first.
void multi_view_calibration::undistort_observations() {
  for (auto& [id, observations] : problem_.observations) {
    const auto prior = problem_.intrinsic_priors.find(id);
    if (prior == problem_.intrinsic_priors.end()) continue;
    const double k1 = prior->second.k1, k2 = prior->second.k2;
    const matrix3 k = intrinsic_matrix_of(prior->second);
    const matrix3 k_inverse = k.inverse();
    for (auto& [point, o] : observations) {
      vector2 uv = k_inverse.transform_homogeneous(pixel_of(o));
      const double r = std::sqrt(uv[0] * uv[0] + uv[1] * uv[1]);
      // Close to the centre distortion has no visible effect, and t / r would divide by almost
      // nothing.
      if (r > 1e-6) {
        double t = r;
        // Newton steps for the undistorted radius t in r = t + k1 t^3 + k2 t^5, started at t = r.
        // With r = 1, k1 = 0.1 and k2 = 0 the first step gives 1.2 / 1.3 = 0.923 and the second
        // 0.9217, where t + 0.1 t^3 is 1 again.
        for (int step = 0; step < 5; ++step) {
          const double t2 = t * t, t4 = t2 * t2;
          const double denominator = 1.0 + 3.0 * k1 * t2 + 5.0 * k2 * t4;
          // A slope near zero would throw t far away. The skip leaves t unchanged, so the
          // remaining steps skip too and the last value stands.
          if (std::fabs(denominator) <= 1e-6) continue;
          t = (r + 2.0 * k1 * t2 * t + 4.0 * k2 * t4 * t) / denominator;
        }
        uv = uv * (t / r);
      }
      const vector2 xy = k.transform_homogeneous(uv);
      o.x = xy[0];
      o.y = xy[1];
    }
  }
}

// Fits one two-view model to the given ids, both as the model fitter of the RANSAC search and as
// the direct fit on all common points. Each id must be observed by both devices, or at() throws.
bool multi_view_calibration::fit_pair(const index_pair& pair, const std::vector<std::uint64_t>& ids,
                                      fundamental_matrix& model, double& error) const {
  model = fundamental_matrix{};
  // Small samples, such as the minimal ones RANSAC draws, are fitted without refinement; it starts
  // at 10 points.
  model.refine = settings_.refine_two_view && ids.size() >= 10;
  model.robust_scale = settings_.two_view_robust_scale;
  model.verbose = settings_.two_view_verbose;
  const observation_map& a = problem_.observations.at(pair.first);
  const observation_map& b = problem_.observations.at(pair.second);
  for (const std::uint64_t id : ids) {
    model.pixels_a[id] = pixel_of(a.at(id));
    model.pixels_b[id] = pixel_of(b.at(id));
  }
  model.intrinsic_prior = {prior_or_default(problem_.intrinsic_priors, pair.first),
                           prior_or_default(problem_.intrinsic_priors, pair.second)};
  model.pose_prior = {prior_or_default(problem_.pose_priors, pair.first),
                      prior_or_default(problem_.pose_priors, pair.second)};
  const bool collected = model.collect_pairs();
  if (collected) model.estimate();
  error = model.mean_error();
  // A NaN error compares false here and so counts as a failed fit.
  return collected && error <= settings_.max_epipolar_error;
}

// Works on the points both devices observe. In robust mode the same epipolar limit decides whether
// a point is an inlier and, in fit_pair(), whether a whole model is accepted. Otherwise all common
// points go into one fit and are reported as inliers, even if that fit fails.
multi_view_calibration::pair_estimate multi_view_calibration::estimate_pair(const index_pair& pair) const {
  const observation_map& a = problem_.observations.at(pair.first);
  const observation_map& b = problem_.observations.at(pair.second);
  std::vector<std::uint64_t> candidates;
  for (const auto& [id, o] : a)
    if (b.count(id) != 0) candidates.push_back(id);

  pair_estimate result;
  if (settings_.robust) {
    const auto score = [&](std::uint64_t id, const fundamental_matrix& model) {
      return model.pair_error(pixel_of(a.at(id)), pixel_of(b.at(id)));
    };
    const double threshold = settings_.max_epipolar_error;
    const ransac<fundamental_matrix> estimator(
        settings_.two_view_ransac.min_points, settings_.two_view_ransac.min_inliers,
        settings_.two_view_ransac.max_iterations,
        [&](const std::vector<std::uint64_t>& ids, fundamental_matrix& model, double& error) {
          return fit_pair(pair, ids, model, error);
        },
        [&](std::uint64_t id, const fundamental_matrix& model) { return score(id, model) <= threshold; }, score);
    result.success = estimator.estimate(candidates, result.model, result.inliers, result.error);
  } else {
    result.inliers = candidates;
    result.success = fit_pair(pair, candidates, result.model, result.error);
  }
  return result;
}

// Builds devices and points from nothing: fit a model to each pair, drop observations no pair
// supports, derive intrinsics and relative poses, then join the pairs one by one to a seed pair.
// Early returns go through restore(), because the pixels are undistorted in the meantime.
void multi_view_calibration::initialize() {
  set_status("Initializing (1/3)");
  const auto given_observations = problem_.observations;
  // Whatever the way out, the caller gets its observations back as given.
  const auto restore = [&] {
    // Puts back coordinates of entries that still exist. Observations and devices erased during
    // initialization stay erased, so later stages do not meet them again.
    for (auto& [device, observations] : problem_.observations) {
      const auto saved = given_observations.find(device);
      if (saved == given_observations.end()) continue;
      for (auto& [point, o] : observations) {
        const auto original = saved->second.find(point);
        if (original != saved->second.end()) o = original->second;
      }
    }
  };
  undistort_observations();

  index_set device_ids;
  for (const auto& [id, observations] : problem_.observations) device_ids.insert(id);
  const std::vector<index_pair> pairs = make_pairs(device_ids);
  std::map<index_pair, fundamental_matrix> pair_models;
  std::map<std::uint64_t, index_set> inlier_sets;
  std::uint64_t k = 0;
  for (const index_pair& pair : pairs) {
    // After a cancel the remaining pairs are passed over without work, and the test behind the
    // loop leaves the method.
    if (cancelled()) continue;
    const pair_estimate estimate = estimate_pair(pair);
    if (estimate.success) {
      pair_models[pair] = estimate.model;
      inlier_sets[pair.first].insert(estimate.inliers.begin(), estimate.inliers.end());
      inlier_sets[pair.second].insert(estimate.inliers.begin(), estimate.inliers.end());
    }
    ++k;
    report_progress(static_cast<double>(k) / static_cast<double>(pairs.size()));
  }
  if (cancelled()) return restore();

  // An observation survives if at least one accepted pair counted its point as an inlier, or if
  // the point has a prior. A device without an accepted pair is not in inlier_sets; it keeps its
  // observations and can still be placed by resect_devices().
  for (const auto& [device, inliers] : inlier_sets) {
    observation_map& observations = problem_.observations[device];
    for (auto it = observations.begin(); it != observations.end();) {
      if (inliers.count(it->first) == 0 && problem_.point_priors.count(it->first) == 0)
        it = observations.erase(it);
      else
        ++it;
    }
  }
  // Collected first and removed afterwards, since remove_device() erases from the map this loop
  // walks. Six is also the smallest number of known points resect_devices() accepts.
  std::vector<std::uint64_t> sparse;
  for (const auto& [device, observations] : problem_.observations)
    if (observations.size() < 6) sparse.push_back(device);
  for (const std::uint64_t device : sparse) {
    remove_device(device);
    // Pair models naming a removed device must go too, or its observations would be looked up with
    // at() below and throw.
    for (auto it = pair_models.begin(); it != pair_models.end();) {
      if (it->first.first == device || it->first.second == device)
        it = pair_models.erase(it);
      else
        ++it;
    }
  }
  if (pair_models.empty()) return restore();

  std::map<index_pair, matrix3> fundamentals;
  for (const auto& [pair, model] : pair_models) fundamentals[pair] = model.matrix;
  const std::map<std::uint64_t, matrix3> intrinsics = estimate_intrinsics_from_fundamentals(
      static_cast<std::uint32_t>(settings_.focal_max_iterations), settings_.focal_verbose, fundamentals,
      problem_.intrinsic_priors);

  std::map<index_pair, matrix34> pair_poses;
  std::map<index_pair, point_map> pair_points;
  // Each pair is reconstructed in a frame of its own, with the first device at the identity pose.
  // The scale of such a frame is arbitrary, which is why the pairs are later joined by a
  // similarity and not by a rigid motion.
  for (const auto& [pair, model] : pair_models) {
    const matrix3& ka = intrinsics.at(pair.first);
    const matrix3& kb = intrinsics.at(pair.second);
    matrix34 pose;
    if (!model.relative_pose(ka, kb, pose)) continue;
    const projection_model a = model_from(ka, identity_pose());
    const projection_model b = model_from(kb, pose);
    const observation_map& oa = problem_.observations.at(pair.first);
    const observation_map& ob = problem_.observations.at(pair.second);
    point_map triangulated;
    for (const auto& [id, o] : oa) {
      const auto other = ob.find(id);
      if (other == ob.end()) continue;
      vector3 x;
      if (a.triangulate(b, pixel_of(o), pixel_of(other->second), x)) triangulated[id] = x;
    }
    pair_points[pair] = std::move(triangulated);
    pair_poses[pair] = pose;
  }
  if (pair_poses.empty()) return restore();

  // The seed pair sets the common frame: its first device at the origin.
  auto seed = pair_poses.begin();
  // The pair with the most triangulated points wins, as later pairs are fitted to its cloud. On a
  // tie the earlier pair stays.
  for (auto it = pair_poses.begin(); it != pair_poses.end(); ++it)
    if (pair_points[it->first].size() > pair_points[seed->first].size()) seed = it;
  const index_pair seed_pair = seed->first;
  devices_[seed_pair.first] = model_from(intrinsics.at(seed_pair.first), identity_pose());
  devices_[seed_pair.second] = model_from(intrinsics.at(seed_pair.second), seed->second);
  std::map<std::uint64_t, std::vector<vector3>> estimates;
  for (const auto& [id, x] : pair_points[seed_pair]) estimates[id].push_back(x);
  pair_poses.erase(seed);

  set_status("Initializing (2/3)");
  const std::size_t n = pair_poses.size();
  std::size_t m = 0;
  // Each round joins the pair sharing the most points with the cloud, so well supported pairs come
  // first and their points help to attach weaker ones. The pair is erased whether or not its fit
  // succeeds, which guarantees that the loop ends; a failed pair is not tried again.
  while (!pair_poses.empty()) {
    index_set known;
    for (const auto& [id, list] : estimates) known.insert(id);
    auto chosen = pair_poses.begin();
    std::uint64_t most = 0;
    bool first = true;
    for (auto it = pair_poses.begin(); it != pair_poses.end(); ++it) {
      index_set ids;
      for (const auto& [id, x] : pair_points[it->first]) ids.insert(id);
      const std::uint64_t common = count_common(ids, known);
      if (first || common > most) {
        chosen = it;
        most = common;
        first = false;
      }
    }
    const index_pair pair = chosen->first;
    const point_map cloud = average_positions(estimates);
    matrix4 to_pair;
    // to_pair maps the common frame into the frame of this pair. A device pose there, multiplied
    // by to_pair, therefore takes common points directly, while the pair's own points need the
    // inverse to reach the common frame.
    if (fit_similarity_by_id(cloud, pair_points[pair], to_pair)) {
      const std::pair<std::uint64_t, matrix34> placed[2] = {{pair.first, identity_pose()},
                                                            {pair.second, chosen->second}};
      for (const auto& [id, pose] : placed)
        if (devices_.count(id) == 0) devices_[id] = model_from(intrinsics.at(id), pose * to_pair);
      const matrix4 to_common = to_pair.inverse();
      for (const auto& [id, x] : pair_points[pair]) estimates[id].push_back(to_common.transform_point(x));
    }
    pair_poses.erase(chosen);
    // This is the cloud from before the join, kept so that a cancel leaves usable points. The
    // final average after the loop includes the last pair.
    points_ = cloud;
    ++m;
    report_progress(static_cast<double>(m) / static_cast<double>(n));
    if (cancelled()) return restore();
  }
  points_ = average_positions(estimates);
  // The original pixels return before the distortion is set on the models. Both must change
  // together: the models so far matched undistorted pixels, while resection and refinement work
  // with the measured ones.
  restore();
  for (auto& [id, model] : devices_) {
    const auto prior = problem_.intrinsic_priors.find(id);
    if (prior != problem_.intrinsic_priors.end()) model.set_distortion(vector2(prior->second.k1, prior->second.k2));
  }

  set_status("Initializing (3/3)");
  resect_devices();
}

// Triangulates twice: the first pass gives resection its points, the second lets newly placed
// devices contribute rays as well.
void multi_view_calibration::initialize_from_devices() {
  set_status("Initializing (1/3)");
  triangulate_points();
  if (cancelled()) return;
  set_status("Initializing (2/3)");
  resect_devices();
  if (cancelled()) return;
  set_status("Initializing (3/3)");
  triangulate_points();
}

void multi_view_calibration::triangulate_points() {
  multi_view_triangulation triangulation;
  triangulation.progress = settings_.progress;
  triangulation.cancel = settings_.cancel;
  points_ = triangulation.triangulate(devices_, problem_.observations);
}

// Places devices that have observations but no model yet, using points_ as known positions.
// Devices already in devices_ are left alone, so given or joined poses are not overwritten here.
void multi_view_calibration::resect_devices() {
  device_resection::settings options;
  options.use_ransac = false;
  options.refine = true;
  options.inlier_threshold = 0.01;
  options.planarity_ratio = 0.05;
  options.mode = 2;
  options.max_refine_error = DBL_MAX;
  options.adjuster = settings_.adjuster;
  options.adjustment = base_adjuster_options();
  // Just the device is taken from the result. If the points could move, it would be fitted to
  // positions that points_ does not hold.
  options.adjustment.optimize_points = false;
  options.adjustment.optimize_distortion = false;
  options.ransac = ransac_options{6, 7, 100};

  const std::size_t count = problem_.observations.size();
  std::size_t i = 0;
  for (const auto& [id, observations] : problem_.observations) {
    if (cancelled()) continue;
    if (devices_.count(id) == 0) {
      std::size_t known = 0;
      for (const auto& [point, o] : observations) known += points_.count(point);
      // A device seeing fewer known points stays unplaced; no error is raised and it is simply
      // missing from devices_.
      if (known >= 6) {
        device_resection::problem input;
        input.intrinsic_prior = prior_or_default(problem_.intrinsic_priors, id);
        input.pose_prior = prior_or_default(problem_.pose_priors, id);
        input.observations = observations;
        for (const auto& [point, x] : points_)
          input.point_priors[point] = point_prior{x, vector3(0.0, 0.0, 0.0)};
        device_resection resection(options);
        devices_[id] = resection.compute(input);
      }
    }
    ++i;
    report_progress(static_cast<double>(i) / static_cast<double>(count));
  }
}

// Frees the problem step by step, so that a rough start settles before more unknowns join:
// distortion from pass 3, pose priors in pass 4. Both also need the caller's setting, so a pass
// can hold an option back but not force it on. The first two passes use 1000 iterations whatever
// the caller chose.
bundle_adjustment::options multi_view_calibration::pass_options(int pass) const {
  bundle_adjustment::options o = settings_.adjustment;
  o.progress = settings_.progress;
  o.cancel = settings_.cancel;
  o.optimize_distortion = settings_.adjustment.optimize_distortion && pass >= 3;
  o.use_pose_priors = settings_.adjustment.use_pose_priors && pass == 4;
  o.max_iterations = pass <= 2 ? 1000 : settings_.adjustment.max_iterations;
  return o;
}

// Each pass starts from the devices, points and observations the previous one left behind.
// Rejection follows the update because it measures errors against the new result.
void multi_view_calibration::run_refinement() {
  for (int pass = 1; pass <= 4; ++pass) {
    set_status("Calibrating (" + std::to_string(pass) + "/4)");
    // No cancel test between passes: a cancelled pass's adjuster stops at
    // its own first test.
    if (settings_.adjuster == 0) {
      lbfgs_adjuster_ = bundle_adjustment_lbfgs(pass_options(pass));
      lbfgs_adjuster_.solve(problem_, devices_, points_);
    } else {
      ceres_adjuster_ = bundle_adjustment_ceres(pass_options(pass));
      ceres_adjuster_.solve(problem_, devices_, points_);
    }
    update_from_adjuster();
    if (settings_.robust) reject_outliers();
  }
}

// Drops observations whose reprojection error exceeds the mean plus three standard deviations,
// then points with too few observers, then devices left without observations. The limit is
// computed over all devices before anything is erased, so it does not depend on their order.
void multi_view_calibration::reject_outliers() {
  const auto error_of = [&](const projection_model& device, std::uint64_t point, const observation& o) {
    return math::length(device.project(points_.at(point)) - pixel_of(o));
  };
  double n = 0.0, mean = 0.0, m2 = 0.0;
  for (const auto& [id, device] : devices_) {
    const auto observed = problem_.observations.find(id);
    if (observed == problem_.observations.end()) continue;
    for (const auto& [point, o] : observed->second) {
      if (points_.count(point) == 0) continue;
      const double e = error_of(device, point, o);
      // Running mean and squared deviations, without storing the errors. Errors 1 and 3 give mean
      // 2 and m2 = 2, so sigma is 1.414 and the threshold 2 + 4.243 = 6.243.
      n += 1.0;
      const double delta = e - mean;
      mean += delta / n;
      m2 += delta * delta * (n - 1.0) / n;
    }
  }
  const double sigma = n >= 2.0 ? std::sqrt(m2 / (n - 1.0)) : 0.0;
  const double threshold = mean + 3.0 * sigma;

  for (const auto& [id, device] : devices_) {
    const auto observed = problem_.observations.find(id);
    if (observed == problem_.observations.end()) continue;
    observation_map& observations = observed->second;
    for (auto it = observations.begin(); it != observations.end();) {
      const bool reference = problem_.point_priors.count(it->first) != 0;
      // Observations of points with a prior are kept whatever their error. The count test must
      // come before error_of(), which looks the point up with at() and would throw if it is gone.
      const bool kept =
          reference || (points_.count(it->first) != 0 && error_of(device, it->first, it->second) <= threshold);
      it = kept ? std::next(it) : observations.erase(it);
    }
  }

  std::map<std::uint64_t, int> observers;
  for (const auto& [id, observations] : problem_.observations)
    for (const auto& [point, o] : observations) ++observers[point];
  for (auto it = points_.begin(); it != points_.end();) {
    // A single ray does not fix a position in depth, so a point needs two observers. The lookup
    // yields 0 for a point nobody observes any more. This rule also applies to points with a
    // prior.
    if (observers[it->first] >= 2) {
      ++it;
      continue;
    }
    for (auto& [id, observations] : problem_.observations) observations.erase(it->first);
    it = points_.erase(it);
  }

  // Runs after the points, since erasing their observations may empty a device. Devices removed
  // here hold no observations, so no observer count changes and one sweep is enough.
  for (auto it = devices_.begin(); it != devices_.end();) {
    const auto observed = problem_.observations.find(it->first);
    if (observed != problem_.observations.end() && !observed->second.empty()) {
      ++it;
      continue;
    }
    remove_device(it->first);
    it = devices_.erase(it);
  }
}

}  // namespace oxel::calibration
