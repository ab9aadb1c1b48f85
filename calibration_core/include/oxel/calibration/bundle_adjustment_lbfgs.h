#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "oxel/calibration/bundle_adjustment.h"

namespace oxel::calibration {

// The bundle adjuster on the own L-BFGS minimiser with analytic gradients.
// Every device is its 19 model values with the full rotation matrix, kept a
// rotation by a heavy penalty; every point its 3 coordinates. Observations
// are pseudo-Huber terms, priors Gaussian ones, all divided by the number of
// usable observations.
class bundle_adjustment_lbfgs final : public bundle_adjustment {
 public:
  explicit bundle_adjustment_lbfgs(const options& options) : bundle_adjustment(options) {}

  void solve(const bundle_adjustment_problem& problem, const device_map& devices, const point_map& points) override;

  // The first part of a solve: copies the inputs, sets the exactly known
  // values and the observation scale, and returns the parameter vector
  // (19 values per device, then 3 per point, both in id order).
  std::vector<double> prepare(const bundle_adjustment_problem& problem, const device_map& devices,
                              const point_map& points);
  // The objective at x with its gradient; writes x into the device and point
  // maps.
  double objective(const std::vector<double>& x, std::vector<double>& gradient);
  // 1 / the number of observations whose device and point exist; 1 when none does.
  double observation_scale() const { return observation_scale_; }

 private:
  void apply_fixed_priors();
  std::vector<double> pack() const;
  void unpack(const std::vector<double>& x);

  // An observation of a device whose point is in the point map, with the
  // index of the point's first coordinate in x and the observation's weight
  // (1 / its variance, 1 for none).
  struct observed_point {
    observation seen;
    std::size_t point_at;
    double weight;
  };
  // Per device, in device order, its observed points in point id order; made
  // by prepare, as the maps keep their entries for the whole solve.
  void link_observations();

  // Point id -> index of its first coordinate in the parameter vector.
  std::map<std::uint64_t, std::size_t> point_index_;
  std::vector<std::vector<observed_point>> observed_points_;
  double observation_scale_ = 1.0;
  // Set while solve's minimisation runs with the points held: their entries
  // of x then never change, and the point map already holds them.
  bool points_held_ = false;
};

}  // namespace oxel::calibration
