#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "oxel/calibration/bundle_adjustment.h"
#include "oxel/calibration/multi_view_calibration.h"

namespace oxel::calibration {

// The summary of a set of errors; all zero when empty.
struct error_statistics {
  std::int32_t count = 0;
  double minimum = 0.0;
  double maximum = 0.0;
  double mean = 0.0;
  double samples = 0.0;
  // Sum of squared deviations from the mean.
  double squared_deviations = 0.0;
};

// The figures by which a finished multi-view calibration is judged:
// reprojection errors, distances of the points from their viewing rays,
// errors of the reference points, what could not be calibrated and the
// observations the calibration rejected.
class multi_view_calibration_report {
 public:
  using error_map = std::map<std::uint64_t, std::map<std::uint64_t, double>>;

  // `problem` is the problem as given to the run; `calibration` the finished
  // driver. Every calibrated device must have observations in both problems
  // (std::out_of_range otherwise).
  multi_view_calibration_report(const bundle_adjustment_problem& problem, const multi_view_calibration& calibration,
                                const std::map<std::uint64_t, std::string>& device_names);

  const bundle_adjustment_problem& get_problem() const { return problem_; }
  const multi_view_calibration& get_calibration() const { return calibration_; }
  const std::map<std::uint64_t, std::string>& get_device_names() const { return device_names_; }
  // Device id -> point id -> distance (normalised image units).
  const error_map& get_reprojection_errors() const { return reprojection_errors_; }
  // Point id -> device id -> distance (scene units).
  const error_map& get_ray_distances() const { return ray_distances_; }
  const std::map<std::uint64_t, double>& get_reference_point_errors() const { return reference_point_errors_; }
  const index_set& get_uncalibrated_devices() const { return uncalibrated_devices_; }
  const std::map<std::uint64_t, index_set>& get_rejected_observations() const { return rejected_observations_; }
  const index_set& get_unreconstructed_reference_points() const { return unreconstructed_reference_points_; }

  std::map<std::uint64_t, error_statistics> get_reprojection_statistics() const;

 private:
  bundle_adjustment_problem problem_;
  multi_view_calibration calibration_;
  std::map<std::uint64_t, std::string> device_names_;
  error_map reprojection_errors_;
  error_map ray_distances_;
  std::map<std::uint64_t, double> reference_point_errors_;
  index_set uncalibrated_devices_;
  std::map<std::uint64_t, index_set> rejected_observations_;
  index_set unreconstructed_reference_points_;
};

// Welford's running summary of the errors in their order.
error_statistics statistics_of(const std::map<std::uint64_t, double>& errors);

}  // namespace oxel::calibration
