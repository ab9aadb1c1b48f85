/*
 * Measures how well a finished calibration fits and lists what it left out. The constructor does
 * the work once, comparing two problems: the one the caller gave and the pruned one held by the
 * calibration. Errors come from the pruned observations, omissions from the difference between
 * both. The statistics are computed from the stored errors on request.
 */
#include "oxel/calibration/multi_view_calibration_report.h"

#include <algorithm>

namespace oxel::calibration {

namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;

}  // namespace

// Updates mean and squared deviations one error at a time. Errors 2 and 4 give mean 3 and squared
// deviations 2. An empty map returns the default statistics with a count of zero.
error_statistics statistics_of(const std::map<std::uint64_t, double>& errors) {
  error_statistics s;
  for (const auto& [id, e] : errors) {
    // The first error seeds both limits; otherwise their initial values could win the comparison.
    if (s.count == 0) s.minimum = s.maximum = e;
    ++s.count;
    s.samples = s.count;
    s.minimum = std::min(s.minimum, e);
    s.maximum = std::max(s.maximum, e);
    const double n = s.samples;
    const double delta = e - s.mean;
    s.mean += delta / n;
    s.squared_deviations += (n - 1.0) * delta * delta / n;
  }
  return s;
}

multi_view_calibration_report::multi_view_calibration_report(const bundle_adjustment_problem& problem,
                                                             const multi_view_calibration& calibration,
                                                             const std::map<std::uint64_t, std::string>& device_names)
    : problem_(problem), calibration_(calibration), device_names_(device_names) {
  const auto& devices = calibration_.get_devices();
  const auto& points = calibration_.get_points();
  const auto& pruned = calibration_.get_problem();

  // A calibrated device either problem holds no observations of (a given
  // device, one the last pass brought back) has no errors and no rejected
  // observations: the report is read on the main thread, where a missing key
  // must not end the program.
  for (const auto& [id, model] : devices) {
    const auto seen = pruned.observations.find(id);
    if (seen == pruned.observations.end()) continue;
    const auto& observations = seen->second;
    // At depth zero the pixel does not matter: the result is the centre all rays of the device
    // start from.
    const vector3 centre = model.unproject(vector2(0.0, 0.0), 0.0);
    for (const auto& [point, o] : observations) {
      const auto x = points.find(point);
      if (x == points.end()) continue;
      const vector2 pixel(o.x, o.y);
      reprojection_errors_[id][point] = math::length(model.project(x->second) - pixel);
      vector3 direction = model.unproject(pixel, 1.0) - centre;
      math::normalize(direction);
      // With a unit direction, the length of the cross product is the distance from the point to
      // the ray. Direction (0, 0, 1) from the origin and point (3, 4, 10) give 5. The keys run
      // point first, then device, the reverse of reprojection_errors_.
      ray_distances_[point][id] = math::length(math::cross(direction, x->second - centre));
    }
  }

  // Nothing is aligned here, so these distances mean something only if the calibration already
  // lies in the frame of the priors.
  for (const auto& [point, x] : points) {
    const auto prior = pruned.point_priors.find(point);
    if (prior != pruned.point_priors.end()) reference_point_errors_[point] = math::length(x - prior->second.position);
  }

  // Uses the given problem, because the calibration erases dropped devices from its own copy and
  // they would go unnoticed there.
  for (const auto& [id, observations] : problem_.observations)
    if (devices.count(id) == 0) uncalibrated_devices_.insert(id);

  for (const auto& [id, model] : devices) {
    const auto given = problem_.observations.find(id);
    if (given == problem_.observations.end()) continue;
    const auto kept = pruned.observations.find(id);
    index_set rejected;
    for (const auto& [point, o] : given->second)
      if (kept == pruned.observations.end() || kept->second.count(point) == 0) rejected.insert(point);
    if (!rejected.empty()) rejected_observations_[id] = std::move(rejected);
  }

  for (const auto& [point, prior] : problem_.point_priors)
    if (points.count(point) == 0) unreconstructed_reference_points_.insert(point);
}

std::map<std::uint64_t, error_statistics> multi_view_calibration_report::get_reprojection_statistics() const {
  std::map<std::uint64_t, error_statistics> statistics;
  for (const auto& [id, errors] : reprojection_errors_) statistics[id] = statistics_of(errors);
  return statistics;
}

}  // namespace oxel::calibration
