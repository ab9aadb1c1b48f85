/*
 * Refines devices and points together by minimising one scalar objective with L-BFGS. The inputs
 * are copied, held values are set, and everything is packed into one vector: 19 values for a
 * device, then 3 for a point, both in map order. Each evaluation unpacks that vector into the maps
 * and sums reprojection, orthonormality, prior and distance terms together with their gradient.
 * Block offsets and observation links rest on the map order, so the ids must stay the same from
 * prepare to the end of a solve. A held intrinsic or point coordinate starts at its prior and has
 * its gradient entry zeroed after the other terms have added to it, so the order of terms matters.
 */
#include "oxel/calibration/bundle_adjustment_lbfgs.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "oxel/calibration/dense_matrix.h"
#include "oxel/calibration/lbfgs.h"
#include "oxel/math/cascaded_sum.h"

namespace oxel::calibration {

namespace {

constexpr std::size_t device_size = projection_model::parameter_count;  // 19
// Offsets in a device's 19 values.
constexpr std::size_t rotation_at = 7;
constexpr std::size_t translation_at = 16;
// Scaled by observation_scale_ along with the other terms: with 1000 usable observations the
// effective weight is 10.
constexpr double orthonormality_weight = 10000.0;

using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;

// The order here is a contract with read_device and with the gradient, where objective addresses
// g[0] to g[6] as aspect ratio, focal, skew, principal offset and distortion.
void write_device(const projection_model& device, double* v) {
  const intrinsic_values intrinsics = intrinsics_of(device);
  std::copy(intrinsics.begin(), intrinsics.end(), v);
  for (int k = 0; k < 9; ++k) v[rotation_at + k] = device.get_rotation().data()[k];
  for (int i = 0; i < 3; ++i) v[translation_at + i] = device.get_translation()[i];
}

// The nine rotation values are taken as they stand. During a run they move as independent numbers,
// so the matrix may be slightly off a rotation.
projection_model read_device(const double* v) {
  matrix3 rotation;
  for (int k = 0; k < 9; ++k) rotation.data()[k] = v[rotation_at + k];
  return projection_model(v[0], v[1], v[2], math::vector<2, double>(v[3], v[4]), math::vector<2, double>(v[5], v[6]),
                          rotation, vector3(v[translation_at], v[translation_at + 1], v[translation_at + 2]));
}

// Adds the Gaussian term 0.5 (value - prior)^2 / variance and its derivative,
// or holds the value (zero derivative) for a variance of 0 or less.
void add_prior(math::cascade_sum<double>& sum, double value, double prior, double variance, double& gradient) {
  // Assigning instead of adding discards what earlier terms put into the entry, so the call must
  // come after them. For a positive variance, value 12 against prior 10 with variance 4 costs 0.5
  // * 2 * 2 / 4 = 0.5 and adds 2 / 4 = 0.5 to the gradient.
  if (variance <= 0.0) {
    gradient = 0.0;
    return;
  }
  const double e = value - prior;
  sum.add(0.5 * e * e / variance);
  gradient += e / variance;
}

}  // namespace

// Device blocks come first so that a solve without point refinement can move just the front of the
// vector. With 2 devices the third point starts at 2 * 19 + 2 * 3 = 44. Without devices and points
// the result is empty.
std::vector<double> bundle_adjustment_lbfgs::pack() const {
  std::vector<double> x(device_size * devices_.size() + 3 * points_.size());
  std::size_t at = 0;
  for (const auto& [id, device] : devices_) {
    write_device(device, x.data() + at);
    at += device_size;
  }
  for (const auto& [id, point] : points_) {
    for (int i = 0; i < 3; ++i) x[at + i] = point[i];
    at += 3;
  }
  return x;
}

void bundle_adjustment_lbfgs::unpack(const std::vector<double>& x) {
  std::size_t at = 0;
  for (auto& [id, device] : devices_) {
    device = read_device(x.data() + at);
    at += device_size;
  }
  // While points are held their part of x does not change, so the map already agrees with it. The
  // index is filled below this return, which is why solve raises the flag only after prepare.
  if (points_held_) return;
  // The ids stay for a whole solve: the index is built once, by prepare.
  const bool index_points = point_index_.size() != points_.size();
  for (auto& [id, point] : points_) {
    if (index_points) point_index_[id] = at;
    point = vector3::from_data(x.data() + at);
    at += 3;
  }
}

// Writes the values whose variance is 0 or less straight into the copied devices and points. It
// has to run before pack: a zero gradient keeps a value where it starts, so it must start at its
// prior.
void bundle_adjustment_lbfgs::apply_fixed_priors() {
  for (const auto& [id, p] : problem_.intrinsic_priors) {
    const auto found = devices_.find(id);
    if (found == devices_.end()) continue;
    intrinsic_values v = intrinsics_of(found->second);
    const std::array<prior_term, 7> terms = intrinsic_terms(p);
    // Terms and values are paired by position, so intrinsic_terms and intrinsics_of must list the
    // seven in the same order.
    for (int k = 0; k < 7; ++k)
      if (terms[k].variance <= 0.0) v[k] = terms[k].value;
    found->second = with_intrinsics(found->second, v);
  }
  for (const auto& [id, p] : problem_.pose_priors) {
    const auto found = devices_.find(id);
    if (found == devices_.end()) continue;
    const projection_model& device = found->second;
    // Rotation and translation are decided separately: one can be taken from the prior while the
    // other keeps the device's own value.
    found->second = with_pose(device, p.rotation_variance <= 0.0 ? p.rotation : device.get_rotation(),
                              p.translation_variance <= 0.0 ? p.translation : device.get_translation());
  }
  for (const auto& [id, p] : problem_.point_priors) {
    const auto found = points_.find(id);
    if (found == points_.end()) continue;
    // Each coordinate has its own variance, so a point can be held in height and stay free in the
    // plane.
    for (int i = 0; i < 3; ++i)
      if (p.variance[i] <= 0.0) found->second[i] = p.position[i];
  }
}

// Builds the start vector and the lookups objective depends on. Clearing point_index_ before
// unpack forces it to be rebuilt for this set of points, even when the previous solve had equally
// many.
std::vector<double> bundle_adjustment_lbfgs::prepare(const bundle_adjustment_problem& problem,
                                                     const device_map& devices, const point_map& points) {
  copy_inputs(problem, devices, points);
  apply_fixed_priors();
  std::uint64_t usable = 0;
  for (const auto& [id, seen] : problem_.observations) {
    if (!devices_.contains(id)) continue;
    // Counts just the observations whose device and point are both present, the same ones
    // link_observations keeps. With 200 of them the scale is 0.005.
    for (const auto& [point_id, o] : seen) usable += points_.contains(point_id) ? 1 : 0;
  }
  // Without any usable observation the priors alone are solved, unscaled.
  observation_scale_ = usable > 0 ? 1.0 / static_cast<double>(usable) : 1.0;
  std::vector<double> x = pack();
  point_index_.clear();
  unpack(x);
  link_observations();
  return x;
}

// Resolves each observation to its point's offset in x once, so that an evaluation needs no map
// lookups for it.
void bundle_adjustment_lbfgs::link_observations() {
  observed_points_.assign(devices_.size(), {});
  std::size_t device_index = 0;
  for (const auto& [id, device] : devices_) {
    // The index advances even for a device without observations. Its list stays empty and the
    // later lists remain aligned with the device order objective walks.
    std::vector<observed_point>& links = observed_points_[device_index++];
    const auto seen = problem_.observations.find(id);
    if (seen == problem_.observations.end()) continue;
    // Both maps ascend by point id: one walk finds every observed point.
    auto point = points_.begin();
    std::size_t point_at = device_size * devices_.size();
    for (const auto& [point_id, o] : seen->second) {
      // The cursor moves forward only. With points 2, 5, 9 and observations of 5 and 7, it stops
      // at 5 and links it, then stops at 9 for 7, which is skipped.
      while (point != points_.end() && point->first < point_id) {
        ++point;
        point_at += 3;
      }
      if (point == points_.end()) break;
      if (point->first != point_id) continue;
      // A variance of 0 or less gives weight 1 here; it does not hold anything, unlike in the
      // priors.
      links.push_back({o, point_at, o.variance > 0.0 ? 1.0 / o.variance : 1.0});
    }
  }
}

double bundle_adjustment_lbfgs::objective(const std::vector<double>& x, std::vector<double>& gradient) {
  // The terms below read the devices and points from the maps, so these must match x before
  // anything is evaluated.
  unpack(x);
  gradient.assign(x.size(), 0.0);
  math::cascade_sum<double> sum;
  math::matrix<2, 3, double> point_jacobian;
  double model_jacobian[2 * device_size];
  dense_vector penalty_gradient;

  std::size_t j = 0;
  std::size_t device_index = 0;
  for (const auto& [id, device] : devices_) {
    double* g = gradient.data() + j;

    // Reprojection: pseudo-Huber, saturated for far or hidden points.
    if (device_index < observed_points_.size()) {
      for (const observed_point& link : observed_points_[device_index]) {
        const observation& o = link.seen;
        const std::size_t point_at = link.point_at;
        // The point as unpack just wrote it into the point map.
        const vector3 X = vector3::from_data(x.data() + point_at);
        const math::vector<2, double> p =
            device.project_with_jacobian(X, point_jacobian, model_jacobian, options_.optimize_distortion);
        const double rx = p[0] - o.x;
        const double ry = p[1] - o.y;
        const double a = link.weight;
        double s = rx * rx + ry * ry;
        const matrix3& R = device.get_rotation();
        const double depth =
            R(2, 0) * X[0] + R(2, 1) * X[1] + R(2, 2) * X[2] + device.get_translation()[2];
        // Depth is tested apart from the error because a point behind the device can still project
        // close to its observation. The negated comparison also counts a depth of zero or NaN as
        // hidden. A saturated observation costs a constant sqrt(1 + a) - 1, about 0.414 for weight
        // 1, and so adds no gradient.
        const bool saturated = s > 1.0 || !(depth > 0.0);
        if (saturated) s = 1.0;
        const double e = std::sqrt(1.0 + a * s);
        sum.add(e - 1.0);
        if (saturated || !(s < 1.0)) continue;
        // The derivative of sqrt(1 + a * s) by a residual r is a * r / e. With a = 1, rx = 0.6 and
        // ry = 0, s is 0.36, e about 1.166, the cost 0.166 and w about 0.857.
        const double w = a / e;
        if (options_.optimize_points) {
          double* gp = gradient.data() + point_at;
          for (int c = 0; c < 3; ++c) gp[c] += w * (rx * point_jacobian(0, c) + ry * point_jacobian(1, c));
        }
        // The model Jacobian is row-major, 2 x 19: the first row belongs to the x residual, the
        // second to y.
        const double* const j0 = model_jacobian;
        const double* const j1 = j0 + device_size;
        for (std::size_t c = 0; c < device_size; ++c) g[c] += w * (rx * j0[c] + ry * j1[c]);
      }
    }

    // Keeps the rotation matrix a rotation.
    sum.add(orthonormality_weight * device.rotation_penalty(penalty_gradient));
    // Added ahead of the priors, so that zeroing a held entry below also removes this share.
    for (std::size_t c = 0; c < device_size; ++c) g[c] += orthonormality_weight * penalty_gradient(c);

    if (const auto found = problem_.intrinsic_priors.find(id); found != problem_.intrinsic_priors.end()) {
      const intrinsic_prior& p = found->second;
      // The prior states the principal point with 0.5 added to the offset: an offset of -0.02 is
      // compared as 0.48. The shift is constant, so the derivative goes to the offset's entries
      // unchanged.
      const math::vector<2, double> centre = device.get_principal_offset() + math::vector<2, double>(0.5, 0.5);
      add_prior(sum, device.get_aspect_ratio(), p.aspect_ratio, p.aspect_ratio_variance, g[0]);
      add_prior(sum, device.get_focal(), p.focal, p.focal_variance, g[1]);
      add_prior(sum, device.get_skew(), p.skew, p.skew_variance, g[2]);
      add_prior(sum, centre[0], p.principal_point[0], p.principal_point_variance[0], g[3]);
      add_prior(sum, centre[1], p.principal_point[1], p.principal_point_variance[1], g[4]);
      add_prior(sum, device.get_distortion()[0], p.k1, p.k1_variance, g[5]);
      add_prior(sum, device.get_distortion()[1], p.k2, p.k2_variance, g[6]);
    }

    if (const auto found = problem_.pose_priors.find(id);
        options_.use_pose_priors && found != problem_.pose_priors.end()) {
      const pose_prior& p = found->second;
      const matrix3& R = device.get_rotation();
      const vector3& t = device.get_translation();
      if (p.rotation_variance <= 0.0) {
        for (int k = 0; k < 9; ++k) g[rotation_at + k] = 0.0;
      } else {
        // One variance serves all nine entries: the cost is half the summed squared differences of
        // the two matrices over that variance.
        double squares = 0.0;
        for (int k = 0; k < 9; ++k) {
          const double d = R.data()[k] - p.rotation.data()[k];
          squares += d * d;
          g[rotation_at + k] += d / p.rotation_variance;
        }
        sum.add(0.5 * squares / p.rotation_variance);
      }
      if (p.translation_variance <= 0.0) {
        for (int i = 0; i < 3; ++i) g[translation_at + i] = 0.0;
      } else {
        const vector3 e = t - p.translation;
        sum.add(0.5 * dot(e, e) / p.translation_variance);
        for (int i = 0; i < 3; ++i) g[translation_at + i] += e[i] / p.translation_variance;
      }
      // Here a variance of 0 or less leaves the term out instead of holding the position.
      if (p.position_variance > 0.0) {
        // The centre -R^T t against the prior position.
        const double v = p.position_variance;
        const vector3 e = device.get_center() - p.position;
        sum.add(0.5 * dot(e, e) / v);
        // Centre coordinate i is minus the sum over k of R(k, i) * t[k]. Its derivative is
        // therefore -t[k] by R(k, i) and -R(k, i) by t[k], which gives the two subtractions.
        for (int k = 0; k < 3; ++k) {
          for (int i = 0; i < 3; ++i) g[rotation_at + 3 * k + i] -= e[i] * t[k] / v;
          const double re = R(k, 0) * e[0] + R(k, 1) * e[1] + R(k, 2) * e[2];
          g[translation_at + k] -= re / v;
        }
      }
    }
    j += device_size;
    ++device_index;
  }

  for (const auto& [ids, constraint] : problem_.distance_constraints) {
    const auto a = points_.find(ids.first);
    const auto b = points_.find(ids.second);
    if (a == points_.end() || b == points_.end()) continue;
    const vector3 e = b->second - a->second;
    const double length_e = length(e);
    const double delta = length_e - constraint.distance;
    // A variance of 0 or less means weight 1, not an exact distance. Points 3 apart with an
    // expected distance of 2 and weight 1 cost 0.5.
    const double u = constraint.variance > 0.0 ? 1.0 / constraint.variance : 1.0;
    sum.add(0.5 * u * delta * delta);
    if (!options_.optimize_points) continue;
    double* ga = gradient.data() + point_index_.at(ids.first);
    double* gb = gradient.data() + point_index_.at(ids.second);
    for (int i = 0; i < 3; ++i) {
      const double d = u * delta / length_e * e[i];
      ga[i] -= d;
      gb[i] += d;
    }
  }

  // Both maps ascend by point id, and the points' blocks follow the devices'
  // in that order: one walk pairs every prior with its point and block.
  auto found = points_.begin();
  std::size_t found_at = device_size * devices_.size();
  for (const auto& [id, p] : problem_.point_priors) {
    while (found != points_.end() && found->first < id) {
      ++found;
      found_at += 3;
    }
    if (found == points_.end()) break;
    if (found->first != id) continue;
    double* gp = gradient.data() + found_at;
    for (int k = 0; k < 3; ++k) {
      // This loop must stay behind the reprojection and distance terms, since the reset has to
      // wipe out what they added to a held coordinate.
      if (p.variance[k] <= 0.0) {
        gp[k] = 0.0;
        continue;
      }
      const double e = found->second[k] - p.position[k];
      sum.add(0.5 * e * e / p.variance[k]);
      // With points held the cost above is still counted, as a constant, but the gradient entry
      // stays zero.
      if (options_.optimize_points) gp[k] += e / p.variance[k];
    }
  }

  // Value and gradient take the same factor, so they stay consistent for the line search and the
  // minimum does not move.
  for (double& entry : gradient) entry *= observation_scale_;
  return sum.get_sum() * observation_scale_;
}

void bundle_adjustment_lbfgs::solve(const bundle_adjustment_problem& problem, const device_map& devices,
                                    const point_map& points) {
  std::vector<double> x = prepare(problem, devices, points);
  if (!x.empty()) {
    LBFGS::Parameters parameters;
    parameters.sufficient_decrease = 1e-4;
    parameters.interval_tolerance = 1e-16;
    parameters.curvature = 0.9;
    parameters.min_step = 1e-20;
    parameters.max_step = 1e20;
    parameters.relative_gradient_tolerance = 1e-7;
    parameters.absolute_gradient_tolerance = 1e-9;
    // Observations of variance 1 scaled by 1 / N make a very flat objective
    // whose gradient stays above the tolerances long after the value has
    // settled: the run ends once ten iterations gain no more than this
    // fraction, or a step no longer moves the parameters.
    parameters.past = 10;
    parameters.relative_decrease_tolerance = 1e-9;
    parameters.relative_step_tolerance = 1e-12;
    parameters.history_size = 200;
    parameters.max_line_search_evaluations = 20;
    parameters.max_iterations = static_cast<std::uint32_t>(options_.max_iterations);
    parameters.verbose = options_.verbose;
    parameters.minimum_norm_combination = false;
    parameters.diagonal_scaling = true;
    parameters.parallel = false;
    // Without point refinement the points' gradient stays zero: only the
    // device blocks in front of them move.
    const std::size_t moving = options_.optimize_points ? x.size() : device_size * devices_.size();
    // From here unpack refreshes the devices alone, until the flag is lowered after the run.
    points_held_ = !options_.optimize_points;
    LBFGS(parameters).minimize(
        x, [this](const std::vector<double>& v, std::vector<double>& g) { return objective(v, g); },
        [this](const LBFGS::IterationInfo& info) {
          if (options_.verbose)
            std::cout << info.iteration << ' ' << info.value << ' ' << info.gradient_norm << std::endl;
          if (options_.progress)
            options_.progress(static_cast<double>(info.iteration) / static_cast<double>(options_.max_iterations));
          return !(options_.cancel && options_.cancel());
        },
        moving);
    points_held_ = false;
    // The last evaluation may have been a line search trial, leaving the maps at a different x, so
    // they are rewritten from the final vector.
    unpack(x);
    normalize_focal_sign();
  }
  // Reported for an empty problem and after a cancelled run too.
  if (options_.progress) options_.progress(1.0);
}

}  // namespace oxel::calibration
