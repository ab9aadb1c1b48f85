#pragma once

#include <functional>
#include <vector>

#include "oxel/math/matrix.h"

namespace oxel::vision {

// Pose of a calibrated central device (camera or projector) from world
// points and the directions, in the device frame, of the rays it sees them
// on: the rigid [R | t] (world to device) carrying every point onto its ray.
// The world points are written as weighted sums of four control points whose
// device-frame positions are sought in the null space of a 12 x 12 system.
// Flat point sets need only three control points (a 9 x 9 system): the
// fourth is left on the centroid.
// Every matrix stays on the stack; one object serves one call.
class epnp {
 public:
  using vec3 = math::vector<3, double>;
  using vec4 = math::vector<4, double>;
  using pose_matrix = math::matrix<3, 4, double>;
  // One draw in [-0.5, 0.5] for the four-correspondence restarts.
  using beta_draw = std::function<double()>;

  struct correspondence {
    vec3 point;      // world coordinates
    vec3 direction;  // device frame, any non-zero length
  };

  // False, with both outputs untouched, for fewer than 4 correspondences.
  // `error` is the mean distance between the unit observed and predicted
  // directions. Four correspondences that are not flat take the best of 25
  // random starts.
  bool compute_pose(const std::vector<correspondence>& correspondences, pose_matrix& pose, double& error);
  // The same with the restarts' draws taken from `draw`.
  bool compute_pose(const std::vector<correspondence>& correspondences, pose_matrix& pose, double& error,
                    const beta_draw& draw);

  // The Gauss-Newton step of the betas' refinement: the solution of
  // normal x = gradient for a symmetric positive semi-definite `normal`, its
  // eigenvalues at or below 1e-8 left out (their components zero).
  static vec4 normal_equation_step(const math::matrix<4, 4, double>& normal, const vec4& gradient);

  // std::rand() mapped to r / 32767 - 0.5, r in 0 ... 32767.
  static double random_beta();

  // The candidate of the lowest error, the lower index on ties; a candidate
  // whose error is not finite never wins over one whose error is.
  static int choose_candidate(const double (&errors)[3]);

  // Mirrors every device point and device control point when at least half
  // of the device points (rounded down) lie behind their directions.
  void fix_sign(const std::vector<correspondence>& correspondences);

  // Barycentric weights of each world point with respect to the control points.
  std::vector<vec4> weights;
  std::vector<vec3> world_points;
  std::vector<vec3> device_points;
  std::vector<vec3> world_control_points;
  std::vector<vec3> device_control_points;

 private:
  using null_space = math::matrix<4, 12, double>;  // rows k0 ... k3
  using distance_matrix = math::matrix<6, 10, double>;
  using distance_vector = math::vector<6, double>;

  // True when the points are flat: their spread across the plane of the
  // two main directions is negligible beside their spread along it.
  bool select_control_points(const std::vector<correspondence>& correspondences);
  void compute_barycentric_weights();
  null_space solve_null_space(const std::vector<correspondence>& correspondences) const;
  void build_distance_system(const null_space& k, distance_matrix& l, distance_vector& rho) const;
  // The pose of flat points from the centroid and the two in-plane control
  // points; the fourth control point stays on the centroid.
  void compute_flat_pose(const std::vector<correspondence>& correspondences, pose_matrix& pose, double& error);
  void compute_flat_barycentric_weights();
  null_space solve_flat_null_space(const std::vector<correspondence>& correspondences) const;
  void pose_from_betas(const vec4& betas, const null_space& k, const std::vector<correspondence>& correspondences,
                       pose_matrix& pose, double& error);
};

}  // namespace oxel::vision
