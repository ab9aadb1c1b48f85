#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "oxel/calibration/bundle_adjustment.h"
#include "oxel/calibration/bundle_adjustment_ceres.h"
#include "oxel/calibration/bundle_adjustment_lbfgs.h"
#include "oxel/calibration/fundamental_matrix.h"
#include "oxel/calibration/index_sets.h"
#include "oxel/calibration/projection_model.h"

namespace oxel::calibration {

// Calibrates a set of cameras and projectors and the points they observe
// from the observations and priors of a problem: a first estimate (from
// device pairs, or from given devices), alignment to the problem's reference
// data, then four bundle-adjustment passes, each followed by alignment and,
// in robust mode, outlier rejection. Runs on the caller's thread; the caller
// keeps a copy of the finished driver to read the result.
class multi_view_calibration {
 public:
  using device_map = bundle_adjustment::device_map;
  using point_map = bundle_adjustment::point_map;

  struct two_view_ransac_options {
    std::uint64_t min_points = 8;
    std::uint64_t min_inliers = 9;
    std::uint64_t max_iterations = 100;
  };

  struct settings {
    // Two-view models inside the median-score estimator, and outlier
    // rejection after every refinement pass.
    bool robust = false;
    bool refine = false;
    bool align = true;
    // Largest accepted mean epipolar distance of a two-view fit, and the
    // inlier threshold of a correspondence in robust mode (normalised units).
    double max_epipolar_error = 0.001;
    // Refine two-view models fitted to at least 10 correspondences.
    bool refine_two_view = false;
    double two_view_robust_scale = 0.001;
    bool two_view_verbose = false;
    std::uint64_t focal_max_iterations = 500;
    bool focal_verbose = false;
    // 0 the L-BFGS adjuster, any other value the least-squares one.
    std::int32_t adjuster = 0;
    bundle_adjustment::options adjustment;
    two_view_ransac_options two_view_ransac;
    std::function<void(double)> progress;
    std::function<bool()> cancel;
  };

  explicit multi_view_calibration(const settings& options);

  void run(const bundle_adjustment_problem& problem, const device_map& given_devices = {});

  const settings& get_settings() const { return settings_; }
  const bundle_adjustment_problem& get_problem() const { return problem_; }
  const device_map& get_devices() const { return devices_; }
  const point_map& get_points() const { return points_; }
  const std::string& get_status() const { return status_; }
  // The adjuster of the last refinement pass of the selected kind.
  const bundle_adjustment& get_adjuster() const;

  void set_status(const std::string& text);
  // Devices and points from the selected adjuster's result (when it holds
  // any devices), then alignment.
  void update_from_adjuster();

  // The adjuster options of refinement pass `pass` (1 to 4).
  bundle_adjustment::options pass_options(int pass) const;

 private:
  struct pair_estimate {
    bool success = false;
    fundamental_matrix model;
    std::vector<std::uint64_t> inliers;
    double error = 0.0;
  };

  bool cancelled() const;
  void report_progress(double value) const;

  void initialize();
  void initialize_from_devices();
  void undistort_observations();
  pair_estimate estimate_pair(const index_pair& pair) const;
  bool fit_pair(const index_pair& pair, const std::vector<std::uint64_t>& ids, fundamental_matrix& model,
                double& error) const;
  void triangulate_points();
  void resect_devices();
  void align_result();
  void run_refinement();
  void reject_outliers();
  void remove_device(std::uint64_t id);

  settings settings_;
  bundle_adjustment_problem problem_;
  device_map devices_;
  point_map points_;
  bundle_adjustment_lbfgs lbfgs_adjuster_;
  bundle_adjustment_ceres ceres_adjuster_;
  std::string status_;
};

// The mean of every non-empty list of positions.
bundle_adjustment::point_map average_positions(const std::map<std::uint64_t, std::vector<math::vector<3, double>>>& estimates);

}  // namespace oxel::calibration
