#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "oxel/calibration/index_sets.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// The variance of a prior that constrains nothing: a term of practically zero
// weight.
inline constexpr double unconstrained_variance = 0x1p1022;

// A variance above 0 makes a soft term (squared residual divided by it); 0 or
// less holds the value exactly.
struct intrinsic_prior {
  double aspect_ratio = 1.0;
  double aspect_ratio_variance = unconstrained_variance;
  double focal = 1.0;
  double focal_variance = unconstrained_variance;
  double skew = 0.0;
  double skew_variance = unconstrained_variance;
  // Absolute normalised image coordinates, the image centre at (0.5, 0.5).
  math::vector<2, double> principal_point{0.5, 0.5};
  math::vector<2, double> principal_point_variance{unconstrained_variance, unconstrained_variance};
  double k1 = 0.0;
  double k2 = 0.0;
  double k1_variance = unconstrained_variance;
  double k2_variance = unconstrained_variance;
};

struct pose_prior {
  math::matrix<3, 3, double> rotation;  // identity
  double rotation_variance = unconstrained_variance;
  math::vector<3, double> translation;
  double translation_variance = unconstrained_variance;
  // The device centre in world coordinates; never held exactly.
  math::vector<3, double> position;
  double position_variance = unconstrained_variance;
};

// A point seen by a device, in normalised image coordinates.
struct observation {
  double x = 0.0;
  double y = 0.0;
  double variance = 1.0;
};

struct point_prior {
  math::vector<3, double> position;
  math::vector<3, double> variance{unconstrained_variance, unconstrained_variance, unconstrained_variance};
};

struct distance_constraint {
  double distance = 0.0;
  double variance = 1.0;
};

// What the adjusters refine against: priors on devices and points, the
// observations of the points by the devices and distances between points.
struct bundle_adjustment_problem {
  std::map<std::uint64_t, intrinsic_prior> intrinsic_priors;
  std::map<std::uint64_t, pose_prior> pose_priors;
  // Device id -> point id -> observation.
  std::map<std::uint64_t, std::map<std::uint64_t, observation>> observations;
  std::map<std::uint64_t, point_prior> point_priors;
  std::map<index_pair, distance_constraint> distance_constraints;
};

// Refines devices and points together so that every point projects onto its
// observations. Adjusters are owned and destroyed as their concrete type.
class bundle_adjustment {
 public:
  using device_map = std::map<std::uint64_t, projection_model>;
  using point_map = std::map<std::uint64_t, math::vector<3, double>>;

  struct options {
    bool verbose = false;  // solver progress and report on standard output
    bool use_pose_priors = true;
    bool optimize_points = true;
    bool optimize_distortion = true;
    std::uint64_t max_iterations = 5000;
    // After each iteration: iteration / max_iterations; 1.0 at the end.
    std::function<void(double)> progress;
    // Asked once per iteration; true ends the run, keeping what it reached.
    std::function<bool()> cancel;
  };

  // Copies the inputs, refines devices and points, turns negative focal
  // lengths round and reports progress 1.0. Failures of the minimiser are not
  // reported: whatever it leaves is the result.
  virtual void solve(const bundle_adjustment_problem& problem, const device_map& devices, const point_map& points) = 0;
  virtual const device_map& devices() const { return devices_; }
  virtual const point_map& points() const { return points_; }

  // Every device with a focal below 0 gets its absolute value and is turned
  // half a turn about its optical axis (the first two rows of the rotation
  // and the first two components of the translation change sign).
  void normalize_focal_sign();

 protected:
  explicit bundle_adjustment(const options& options) : options_(options) {}
  bundle_adjustment(const bundle_adjustment&) = default;
  bundle_adjustment& operator=(const bundle_adjustment&) = default;
  ~bundle_adjustment() = default;

  // Step one of every solve; assigning an input that is our own member
  // changes nothing.
  void copy_inputs(const bundle_adjustment_problem& problem, const device_map& devices, const point_map& points);

  options options_;
  bundle_adjustment_problem problem_;
  device_map devices_;
  point_map points_;
};

// A model with another rotation and translation, the rest kept.
projection_model with_pose(const projection_model& model, const math::matrix<3, 3, double>& rotation,
                           const math::vector<3, double>& translation);

// The seven intrinsics in the model's order: aspect ratio, focal, skew,
// principal offset x and y, k1, k2.
using intrinsic_values = std::array<double, 7>;
intrinsic_values intrinsics_of(const projection_model& model);
projection_model with_intrinsics(const projection_model& model, const intrinsic_values& intrinsics);

struct prior_term {
  double value;
  double variance;
};
// An intrinsic prior's seven terms in the model's order, its principal point
// as an offset from the image centre.
std::array<prior_term, 7> intrinsic_terms(const intrinsic_prior& prior);

}  // namespace oxel::calibration
