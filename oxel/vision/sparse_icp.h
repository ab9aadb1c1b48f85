#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "oxel/math/kd_tree.h"
#include "oxel/math/matrix.h"

namespace oxel::vision {

// Registers a source point set onto a target surface: an iterative closest
// point method whose inner fit minimises a robust (Gaussian-kernel) distance
// with L-BFGS. The pose may be rigid, rigid with a global scale, affine with
// per-axis scales, or projective.
class sparse_icp {
 public:
  using point = math::vector<3, double>;
  using pose = math::matrix<4, 4, double>;

  struct parameters {
    parameters() {}

    // Width of the kernel: a residual of length e weighs exp(-e^2 / (2 sigma^2)).
    double sigma = 1.0;
    // A source point only pairs with a target closer than this; 0 or less: no limit.
    double max_distance = 0.0;
    // 0 point-to-point, 1 point-to-plane where the target has a normal.
    double plane_weight = 1.0;
    std::int64_t max_iterations = 10;
    std::int64_t lbfgs_max_iterations = 200;
    // The outer loop ends when the squared change of the 16 pose entries is below it.
    double stop_threshold = 1e-8;
    bool optimize_scale = false;
    // Per-axis scales: no determinant term, no projection onto a rotation.
    bool axis_scales = false;
    // No orthogonality term; the 3 x 3 part is only brought to unit determinant.
    bool free_affine = false;
    // The bottom row of the pose is fitted.
    bool projective = false;
    // Prints "iteration value gradient-norm" for every L-BFGS iteration.
    bool verbose = false;
  };

  // `axis_scales` turns `optimize_scale` off.
  explicit sparse_icp(const parameters& p);

  const parameters& get_parameters() const { return parameters_; }

  // The pose carrying the source points onto the target surface, from
  // `initial`. `target_normals` is empty or one per target; otherwise the
  // mismatch is reported and `initial` returned.
  pose align(const pose& initial, const std::vector<point>& source, const std::vector<point>& target_points,
             const std::vector<point>& target_normals);

  // The fit's objective of the last align call at the 16 unknowns x (the
  // 3 x 3 matrix row by row, the translation, the projective row, the
  // scale), with its gradient; the source points are taken centred.
  double objective(const std::vector<double>& x, std::vector<double>& gradient);

  // The centring translation of the last align call.
  const pose& get_centring() const { return centring_; }
  // The correspondence of each source point: a target index, or the number
  // of targets for none.
  const std::vector<std::size_t>& get_correspondences() const { return correspondences_; }

 private:
  void find_correspondences(const pose& p);
  void fit(pose& p);

  parameters parameters_;
  std::vector<point> source_;  // centred
  std::vector<point> target_points_;
  std::vector<point> target_normals_;
  math::kd_tree tree_;
  std::vector<std::size_t> correspondences_;
  pose centring_;
};

}  // namespace oxel::vision
