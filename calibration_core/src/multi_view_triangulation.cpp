/*
 * Finds 3D points from devices with known poses. Pairs of devices give ray midpoints, which are
 * filtered and averaged per point; each average is then refined by minimizing its reprojection
 * error over the devices that observe it. The devices stay fixed throughout. Progress runs to one
 * half for the pairs and from there to one for the refinement.
 */
#include "oxel/calibration/multi_view_triangulation.h"

#include <cmath>
#include <set>
#include <vector>

#include "oxel/calibration/dense_matrix.h"
#include "oxel/calibration/index_sets.h"
#include "oxel/calibration/lbfgs.h"
#include "calibration_core/src/lbfgs_settings_internal.h"

namespace oxel::calibration {

namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;

constexpr double pi = 3.141592653589793;

// The ray filters' test of one device: the point lies in front of it, at a
// distance from its centre within the limits.
bool in_front_within(const projection_model& device, const vector3& x, double min_length, double max_length) {
  // Depth is the third coordinate in the device frame, and its sign tells front from back; the
  // length alone could not.
  const double depth = (device.get_rotation().transform(x) + device.get_translation())[2];
  const double length = math::length(x - device.get_center());
  return depth > 0.0 && min_length <= length && length <= max_length;
}

}  // namespace

// Returns the points seen by both devices whose rays meet at a sufficient angle, pass close to
// each other and lie within the length limits of both devices. Others are left out silently.
multi_view_triangulation::point_map multi_view_triangulation::triangulate_pair(const observation_map& a,
                                                                               const observation_map& b,
                                                                               const projection_model& model_a,
                                                                               const projection_model& model_b) const {
  point_map out;
  const vector3 centre_a = model_a.get_center(), centre_b = model_b.get_center();
  // Rays closer to parallel than the minimum angle give an unstable depth. With a minimum of 2
  // degrees the limit is 0.99939, so rays 1 degree apart, with a dot product of 0.99985, are
  // skipped. The absolute value also catches nearly opposite rays.
  const double cos_limit = std::fabs(std::cos(min_ray_angle * pi / 180.0));
  for (const auto& [id, qa] : a) {
    const auto other = b.find(id);
    if (other == b.end()) continue;
    const observation& qb = other->second;
    const vector3 da = math::normalized(model_a.unproject({qa.x, qa.y}, 1.0) - centre_a);
    const vector3 db = math::normalized(model_b.unproject({qb.x, qb.y}, 1.0) - centre_b);
    // Written as a negated comparison so that a NaN is rejected too; the residual test below does
    // the same.
    if (!(std::fabs(math::dot(da, db)) <= cos_limit)) continue;
    vector3 x;
    const double residual = ray_midpoint({centre_a, da}, {centre_b, db}, x);
    if (!(residual <= max_residual)) continue;
    if (!in_front_within(model_a, x, min_ray_length, max_ray_length) ||
        !in_front_within(model_b, x, min_ray_length, max_ray_length))
      continue;
    out[id] = x;
  }
  return out;
}

multi_view_triangulation::point_map multi_view_triangulation::triangulate(
    const device_map& devices, const std::map<std::uint64_t, observation_map>& observations) const {
  index_set ids;
  for (const auto& entry : devices) ids.insert(entry.first);
  const std::vector<index_pair> pairs = make_pairs(ids);
  std::map<std::uint64_t, std::vector<vector3>> estimates;
  // Counts distinct devices, not estimates: a point accepted in pairs (1, 2) and (1, 3) has two
  // estimates but three observers, and min_ray_count is compared with the three.
  std::map<std::uint64_t, std::set<std::uint64_t>> observers;
  std::size_t done = 0;
  for (const auto& [a, b] : pairs) {
    if (cancel && cancel()) continue;
    const auto seen_a = observations.find(a), seen_b = observations.find(b);
    if (seen_a == observations.end() || seen_b == observations.end()) continue;
    for (const auto& [id, x] : triangulate_pair(seen_a->second, seen_b->second, devices.at(a), devices.at(b))) {
      estimates[id].push_back(x);
      observers[id].insert(a);
      observers[id].insert(b);
    }
    ++done;
    if (progress) progress(0.5 * static_cast<double>(done) / static_cast<double>(pairs.size()));
  }
  // A cancel before the averaging returns no points. One during refinement still returns the
  // points, the remaining ones unrefined.
  if (cancel && cancel()) return {};

  point_map result;
  for (const auto& [id, list] : estimates) {
    if (observers[id].size() < min_ray_count) continue;
    vector3 sum{0.0, 0.0, 0.0};
    for (const vector3& x : list) sum += x;
    result[id] = sum / static_cast<double>(list.size());
  }

  std::size_t refined = 0;
  math::matrix<2, 3, double> point_jacobian;
  dense_matrix model_jacobian;
  for (auto& [id, position] : result) {
    if (cancel && cancel()) continue;
    // A plain copy, because C++17 lambdas cannot capture a structured binding.
    const std::uint64_t point = id;
    // Calls `each(device, seen)` for every device that observed the point.
    const auto for_each_observer = [&](auto&& each) {
      for (const auto& [device_id, device] : devices) {
        const auto seen = observations.find(device_id);
        if (seen == observations.end()) continue;
        const auto o = seen->second.find(point);
        if (o != seen->second.end()) each(device, o->second);
      }
    };
    // Half the weighted sum of squared pixel errors, with its gradient in the point's coordinates.
    // A residual of (3, 4) with variance 4 adds 0.5 * 0.25 * 25 = 3.125. A variance of zero or
    // less means weight 1. The gradient is sized here, so it may arrive empty.
    const auto reprojection_error = [&](const std::vector<double>& at, std::vector<double>& gradient) {
      double value = 0.0;
      gradient.assign(3, 0.0);
      const vector3 p{at[0], at[1], at[2]};
      for_each_observer([&](const projection_model& device, const observation& o) {
        const vector2 u = device.project_with_jacobian(p, point_jacobian, model_jacobian, false);
        const vector2 r = u - vector2{o.x, o.y};
        const double w = o.variance > 0.0 ? 1.0 / o.variance : 1.0;
        value += 0.5 * w * math::dot(r, r);
        for (int k = 0; k < 3; ++k)
          gradient[static_cast<std::size_t>(k)] += w * (point_jacobian(0, k) * r[0] + point_jacobian(1, k) * r[1]);
      });
      return value;
    };
    // The ray filters hold for the refined point as they did for its estimate.
    const auto kept_by_the_filters = [&](const vector3& p) {
      bool kept = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
      for_each_observer([&](const projection_model& device, const observation&) {
        kept = kept && in_front_within(device, p, min_ray_length, max_ray_length);
      });
      return kept;
    };
    std::vector<double> x{position[0], position[1], position[2]}, gradient;
    const double start = reprojection_error(x, gradient);
    LBFGS minimiser(detail::minimiser_parameters(7, 100, false));
    minimiser.minimize(x, reprojection_error);
    // Rays from nearly one centre leave the error almost flat along them, and
    // the minimiser can run off along the ray (or end on a line-search trial
    // point): such a point keeps its triangulated estimate.
    const vector3 moved{x[0], x[1], x[2]};
    // Evaluated anew at the final x, so the comparison holds for the position that would be
    // stored. A NaN error fails it and the estimate stays.
    const double end = reprojection_error(x, gradient);
    if (kept_by_the_filters(moved) && end <= start) position = moved;
    ++refined;
    if (progress) progress(0.5 + 0.5 * static_cast<double>(refined) / static_cast<double>(result.size()));
  }
  return result;
}

}  // namespace oxel::calibration
