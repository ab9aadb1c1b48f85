// Every use of the least-squares solver's headers and its automatic
// differentiation stays in this file: their templates are slow to compile.
#include "oxel/calibration/bundle_adjustment_ceres.h"

#include <ceres/ceres.h>
#include <ceres/rotation.h>
#include <omp.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

#include "calibration_core/src/bundle_adjustment_ceres_internal.h"

namespace oxel::calibration {

namespace {

// Shared by the clamp and by the case of a point without usable depth, so both cost the same per
// coordinate.
constexpr double saturated_residual = 1000.0;

// A residual beyond +-1000 saturates with zero derivatives.
template <typename T>
T clamp_residual(const T& r) {
  // A T built from a plain constant carries no derivatives, so a capped residual no longer pulls
  // on the device or the point.
  if (r > T(saturated_residual)) return T(saturated_residual);
  if (r <= T(-saturated_residual)) return T(-saturated_residual);
  return r;
}

}  // namespace

// Observed point (x, y) of a device; residuals projected - observed.
struct bundle_adjustment_ceres::reprojection_error {
  double observed_x;
  double observed_y;
  double variance;  // carried for the loss, not used in the residual

  // The block holds the angle-axis rotation in 0 to 2, the translation in 3 to 5, the aspect ratio
  // in 6, focal in 7, skew in 8, the principal offset in 9 and 10 and the distortion in 11 and 12.
  // The conversions to and from a block and the bounds table rely on the same layout.
  template <typename T>
  bool operator()(const T* block, const T* point, T* residuals) const {
    T rotated[3];
    ceres::AngleAxisRotatePoint(block, point, rotated);
    const math::vector<3, T> p(rotated[0] + block[3], rotated[1] + block[4], rotated[2] + block[5]);
    // Tested before the division by z below. Returning true with capped residuals keeps the
    // evaluation valid, where false would tell the solver that it failed.
    if (p.z() < T(1e-8)) {
      // Behind the device or on its centre plane.
      residuals[0] = T(saturated_residual);
      residuals[1] = T(saturated_residual);
      return true;
    }
    const math::vector<2, T> uv(p.x() / p.z(), p.y() / p.z());
    const T r2 = dot(uv, uv);
    // For uv = (0.3, 0.4), r2 is 0.25; with distortion values 0.1 and 0 the factor is 1.025,
    // giving (0.3075, 0.41). Focal 1.2, aspect ratio 1, no skew and no offset then put the point
    // at x = 0.869, y = 0.992.
    const math::vector<2, T> distorted = uv * (T(1) + block[11] * r2 + block[12] * r2 * r2);
    const T x = block[7] * distorted.x() + block[8] * distorted.y() + T(0.5) + block[9];
    const T y = block[7] * block[6] * distorted.y() + T(0.5) + block[10];
    residuals[0] = clamp_residual(T(x - observed_x));
    residuals[1] = clamp_residual(T(y - observed_y));
    return true;
  }
};

// The device centre -R^T t against a prior position.
struct bundle_adjustment_ceres::model_position_error {
  double prior_position[3];

  template <typename T>
  bool operator()(const T* block, T* residuals) const {
    // Negating an angle-axis vector inverts its rotation, so rotating -t by it gives -R^T t
    // without building a matrix.
    const T minus_rotation[3] = {-block[0], -block[1], -block[2]};
    const T minus_translation[3] = {-block[3], -block[4], -block[5]};
    T centre[3];
    ceres::AngleAxisRotatePoint(minus_rotation, minus_translation, centre);
    for (int i = 0; i < 3; ++i) residuals[i] = centre[i] - prior_position[i];
    return true;
  }
};

// The rotation matrix, row-major, against a prior one.
struct bundle_adjustment_ceres::model_rotation_error {
  double prior_rotation[9];

  template <typename T>
  bool operator()(const T* block, T* residuals) const {
    T rotation[9];
    ceres::AngleAxisToRotationMatrix(block, ceres::RowMajorAdapter3x3(rotation));
    // Nine differences for three degrees of freedom: comparing matrices avoids the jump of
    // angle-axis vectors near a half turn, where nearly equal rotations can have opposite vectors.
    for (int k = 0; k < 9; ++k) residuals[k] = rotation[k] - prior_rotation[k];
    return true;
  }
};

struct bundle_adjustment_ceres::reconstruction_distance_error {
  double expected_distance;

  template <typename T>
  bool operator()(const T* a, const T* b, T* residual) const {
    // Signed: points 3 apart with an expected distance of 2 give 1, and points 1 apart give -1.
    residual[0] = length(math::vector<3, T>::from_data(a) - math::vector<3, T>::from_data(b)) - expected_distance;
    return true;
  }
};

// One value of a device or point block against a prior.
struct bundle_adjustment_ceres::trivial_error {
  double value;
  // Position within the block, which must be below the block's size; nothing checks it here.
  std::uint64_t index;

  template <typename T>
  bool operator()(const T* block, T* residual) const {
    residual[0] = block[index] - value;
    return true;
  }
};

// Pseudo-Huber: about a * s for small residuals, 2 sqrt(a s) for large ones.
class bundle_adjustment_ceres::reprojection_loss_function : public ceres::LossFunction {
 public:
  // The scale is the inverse variance of the observation, so the weighting happens in the loss and
  // the residuals stay in image units.
  explicit reprojection_loss_function(double scale) : scale_(scale) {}

  // Ceres passes the squared norm s of the residual pair and expects the loss value with its first
  // and second derivatives by s. With scale 1 and s = 8, e is 9 and root 3, so rho is 4, 1/3 and
  // -1/54.
  void Evaluate(double s, double rho[3]) const override {
    const double a = scale_;
    const double e = 1.0 + a * s;
    const double root = std::sqrt(e);
    rho[0] = 2.0 * (root - 1.0);
    // The floor keeps the first derivative above zero even where the quotient would underflow.
    rho[1] = std::max(a / root, std::numeric_limits<double>::min());
    rho[2] = -rho[1] * a / (2.0 * e);
  }

 private:
  double scale_;
};

class bundle_adjustment_ceres::iteration_callback : public ceres::IterationCallback {
 public:
  iteration_callback(bool verbose, std::function<bool()> cancel, std::function<void(std::uint64_t)> on_iteration)
      : verbose_(verbose), cancel_(std::move(cancel)), on_iteration_(std::move(on_iteration)) {}

  // Cancelling is asked for before the iteration is reported, so a cancelled iteration gives no
  // progress call. It ends the solve as a success, which makes Ceres keep the state reached so
  // far.
  ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
    if (verbose_) std::cout << summary.iteration << ' ' << summary.cost << ' ' << summary.gradient_norm << std::endl;
    if (cancel_ && cancel_()) return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
    if (on_iteration_) on_iteration_(static_cast<std::uint64_t>(summary.iteration));
    return ceres::SOLVER_CONTINUE;
  }

 private:
  bool verbose_;
  std::function<bool()> cancel_;
  std::function<void(std::uint64_t)> on_iteration_;
};

namespace detail {

device_block to_device_block(const projection_model& model) {
  device_block block{};
  const math::matrix<3, 3, double>& rotation = model.get_rotation();
  // Passes the address of the first element, so the matrix has to hold its nine values
  // contiguously, row after row.
  ceres::RotationMatrixToAngleAxis(ceres::RowMajorAdapter3x3(&rotation(0, 0)), block.data());
  for (int i = 0; i < 3; ++i) block[3 + i] = model.get_translation()[i];
  const intrinsic_values intrinsics = intrinsics_of(model);
  std::copy(intrinsics.begin(), intrinsics.end(), block.begin() + 6);
  return block;
}

projection_model from_device_block(const device_block& block) {
  math::matrix<3, 3, double> rotation;
  ceres::AngleAxisToRotationMatrix(block.data(), ceres::RowMajorAdapter3x3(&rotation(0, 0)));
  intrinsic_values intrinsics;
  std::copy(block.begin() + 6, block.end(), intrinsics.begin());
  // The default model is only a carrier: the pose and then the seven intrinsics from the block
  // replace its values.
  return with_intrinsics(
      with_pose(projection_model(), rotation, math::vector<3, double>(block[3], block[4], block[5])), intrinsics);
}

void evaluate_reprojection_error(const device_block& block, const math::vector<3, double>& point, double observed_x,
                                 double observed_y, double residuals[2], double device_jacobian[2 * 13],
                                 double point_jacobian[2 * 3]) {
  // The cost function owns the functor. The variance of 1.0 has no effect, since the residual does
  // not read it.
  ceres::AutoDiffCostFunction<bundle_adjustment_ceres::reprojection_error, 2, 13, 3> cost(
      new bundle_adjustment_ceres::reprojection_error{observed_x, observed_y, 1.0});
  const double* parameters[2] = {block.data(), point.data()};
  double* jacobians[2] = {device_jacobian, point_jacobian};
  // With both outputs null, only the residuals are computed. With one null, Ceres skips that
  // Jacobian and fills the other, row by row.
  cost.Evaluate(parameters, residuals, device_jacobian || point_jacobian ? jacobians : nullptr);
}

void evaluate_model_position_error(const device_block& block, const math::vector<3, double>& prior_position,
                                   double residuals[3]) {
  bundle_adjustment_ceres::model_position_error functor{{prior_position[0], prior_position[1], prior_position[2]}};
  // Called with plain doubles, the functor yields residuals without derivatives.
  functor(block.data(), residuals);
}

void evaluate_model_rotation_error(const device_block& block, const double prior_rotation[9], double residuals[9]) {
  bundle_adjustment_ceres::model_rotation_error functor{};
  for (int k = 0; k < 9; ++k) functor.prior_rotation[k] = prior_rotation[k];
  functor(block.data(), residuals);
}

double evaluate_reconstruction_distance_error(const math::vector<3, double>& a, const math::vector<3, double>& b,
                                              double expected_distance) {
  double residual = 0.0;
  bundle_adjustment_ceres::reconstruction_distance_error{expected_distance}(a.data(), b.data(), &residual);
  return residual;
}

double evaluate_trivial_error(const double* block, int block_size, double value, std::uint64_t index) {
  double residual = 0.0;
  // Sized for the larger block, so it serves both cases. Its contents are discarded; passing it
  // makes the evaluation go through automatic differentiation.
  double jacobian[13] = {};
  double* jacobians[1] = {jacobian};
  const double* parameters[1] = {block};
  auto* functor = new bundle_adjustment_ceres::trivial_error{value, index};
  // A block size other than 13 is treated as 3.
  if (block_size == 13)
    ceres::AutoDiffCostFunction<bundle_adjustment_ceres::trivial_error, 1, 13>(functor).Evaluate(parameters, &residual,
                                                                                                 jacobians);
  else
    ceres::AutoDiffCostFunction<bundle_adjustment_ceres::trivial_error, 1, 3>(functor).Evaluate(parameters, &residual,
                                                                                                jacobians);
  return residual;
}

std::array<double, 3> evaluate_reprojection_loss(double scale, double s) {
  std::array<double, 3> rho{};
  bundle_adjustment_ceres::reprojection_loss_function(scale).Evaluate(s, rho.data());
  return rho;
}

}  // namespace detail

namespace {

using detail::device_block;

ceres::LossFunction* scaled_loss(double variance) {
  // A null inner loss stands for the plain squared residual, which is then divided by the
  // variance: a residual of 0.2 at variance 0.04 counts as 1. The variance must be above zero;
  // callers handle other values beforehand.
  return new ceres::ScaledLoss(nullptr, 1.0 / variance, ceres::TAKE_OWNERSHIP);
}

// Holds the listed values of a block: the whole block when all are listed,
// the listed subset otherwise.
void hold_values(ceres::Problem& problem, double* block, int size, const std::vector<int>& constant) {
  if (constant.empty()) return;
  // The count alone decides, so an index must not be listed twice.
  if (static_cast<int>(constant.size()) == size)
    problem.SetParameterBlockConstant(block);
  else
    problem.SetManifold(block, new ceres::SubsetManifold(size, constant));
}

// One residual per value lets each component have its own variance. BlockSize has to equal the
// size the block was added with.
template <int BlockSize>
void add_trivial_error(ceres::Problem& problem, double* block, double value, std::uint64_t index, double variance) {
  problem.AddResidualBlock(
      new ceres::AutoDiffCostFunction<bundle_adjustment_ceres::trivial_error, 1, BlockSize>(
          new bundle_adjustment_ceres::trivial_error{value, index}),
      scaled_loss(variance), block);
}

struct bound {
  int index;
  double lower, upper;
};
// Indices count within the 13-value block, so the intrinsics start at 6. The rotation and
// translation have no bounds.
constexpr bound intrinsic_bounds[] = {{6, 0.1, 10}, {7, 0.1, 10}, {8, -1, 1},  {9, -2, 2},
                                      {10, -2, 2},  {11, -2, 2},  {12, -2, 2}};

}  // namespace

// Devices are optimised in separate 13-value blocks and copied back, points directly in points_. A
// prior with positive variance generally becomes a residual; for intrinsics, rotation, translation
// and point coordinates, a variance of zero or less writes the prior's value into the block and
// holds it there.
void bundle_adjustment_ceres::solve(const bundle_adjustment_problem& problem_in, const device_map& devices_in,
                                    const point_map& points_in) {
  copy_inputs(problem_in, devices_in, points_in);

  // Ceres keeps raw pointers to these arrays until the solve ends. Map nodes do not move, so the
  // addresses stay valid.
  std::map<std::uint64_t, device_block> device_blocks;
  for (const auto& [id, device] : devices_) device_blocks.emplace(id, detail::to_device_block(device));

  ceres::Problem problem;
  // Adding the blocks explicitly registers even those that get no residual, which the bounds and
  // the elimination order below refer to.
  for (auto& [id, block] : device_blocks) problem.AddParameterBlock(block.data(), 13);
  for (auto& [id, point] : points_) problem.AddParameterBlock(point.data(), 3);

  // Devices: intrinsic priors, bounds, pose priors.
  for (auto& [id, block] : device_blocks) {
    // Gathers held indices from the intrinsic and the pose priors, to be applied once at the end:
    // a second manifold would replace the first instead of adding to it.
    std::vector<int> constant;
    if (const auto prior = problem_.intrinsic_priors.find(id); prior != problem_.intrinsic_priors.end()) {
      const std::array<prior_term, 7> terms = intrinsic_terms(prior->second);
      for (int k = 0; k < 7; ++k) {
        const int index = 6 + k;
        // Indices 11 and 12 are the distortion values. When they are not optimised they stay at
        // the device's current values, and their prior is not read.
        const bool enabled = index <= 10 || options_.optimize_distortion;
        if (!enabled) {
          constant.push_back(index);
        } else if (terms[k].variance <= 0.0) {
          // Written before the solve because a held value never changes afterwards.
          block[index] = terms[k].value;
          constant.push_back(index);
        } else {
          add_trivial_error<13>(problem, block.data(), terms[k].value, static_cast<std::uint64_t>(index),
                                terms[k].variance);
        }
      }
    }
    for (const bound& b : intrinsic_bounds) {
      problem.SetParameterLowerBound(block.data(), b.index, b.lower);
      problem.SetParameterUpperBound(block.data(), b.index, b.upper);
    }
    if (const auto prior = problem_.pose_priors.find(id);
        options_.use_pose_priors && prior != problem_.pose_priors.end()) {
      const pose_prior& p = prior->second;
      if (p.rotation_variance <= 0.0) {
        ceres::RotationMatrixToAngleAxis(ceres::RowMajorAdapter3x3(&p.rotation(0, 0)), block.data());
        constant.insert(constant.end(), {0, 1, 2});
      } else {
        auto* functor = new model_rotation_error{};
        // Row-major like the functor's matrix: k = 5 is row 1, column 2.
        for (int k = 0; k < 9; ++k) functor->prior_rotation[k] = p.rotation(k / 3, k % 3);
        problem.AddResidualBlock(new ceres::AutoDiffCostFunction<model_rotation_error, 9, 13>(functor),
                                 scaled_loss(p.rotation_variance), block.data());
      }
      if (p.translation_variance <= 0.0) {
        for (int i = 0; i < 3; ++i) block[3 + i] = p.translation[i];
        constant.insert(constant.end(), {3, 4, 5});
      } else {
        for (int i = 0; i < 3; ++i)
          add_trivial_error<13>(problem, block.data(), p.translation[i], static_cast<std::uint64_t>(3 + i),
                                p.translation_variance);
      }
      // Unlike the rotation and translation, a position with no positive variance is simply left
      // out; it fixes nothing.
      if (p.position_variance > 0.0) {
        problem.AddResidualBlock(new ceres::AutoDiffCostFunction<model_position_error, 3, 13>(new model_position_error{
                                     {p.position[0], p.position[1], p.position[2]}}),
                                 scaled_loss(p.position_variance), block.data());
      }
    }
    hold_values(problem, block.data(), 13, constant);
  }

  // Points: held, or distance constraints and point priors.
  if (!options_.optimize_points) {
    // Held points also make the distance constraints and point priors pointless, so neither is
    // added.
    for (auto& [id, point] : points_) problem.SetParameterBlockConstant(point.data());
  } else {
    for (const auto& [ids, constraint] : problem_.distance_constraints) {
      const auto a = points_.find(ids.first);
      const auto b = points_.find(ids.second);
      // A constraint needs both of its points; one that names an unknown id is skipped.
      if (a == points_.end() || b == points_.end()) continue;
      problem.AddResidualBlock(
          new ceres::AutoDiffCostFunction<reconstruction_distance_error, 1, 3, 3>(
              new reconstruction_distance_error{constraint.distance}),
          scaled_loss(constraint.variance > 0.0 ? constraint.variance : 1.0), a->second.data(), b->second.data());
    }
    for (const auto& [id, prior] : problem_.point_priors) {
      const auto point = points_.find(id);
      if (point == points_.end()) continue;
      std::vector<int> constant;
      for (int i = 0; i < 3; ++i) {
        // Decided per coordinate: variances (0, 0, 0.01) fix x and y at the prior and leave z free
        // with a residual pulling it towards its prior.
        if (prior.variance[i] <= 0.0) {
          point->second[i] = prior.position[i];
          constant.push_back(i);
        } else {
          add_trivial_error<3>(problem, point->second.data(), prior.position[i], static_cast<std::uint64_t>(i),
                               prior.variance[i]);
        }
      }
      hold_values(problem, point->second.data(), 3, constant);
    }
  }

  // Observations of known devices and points.
  for (auto& [id, block] : device_blocks) {
    const auto seen = problem_.observations.find(id);
    if (seen == problem_.observations.end()) continue;
    for (const auto& [point_id, o] : seen->second) {
      const auto point = points_.find(point_id);
      if (point == points_.end()) continue;
      // The loss carries the weight, with 1 in place of a variance that is not positive.
      // Observations still constrain the devices when the points are held.
      problem.AddResidualBlock(new ceres::AutoDiffCostFunction<reprojection_error, 2, 13, 3>(
                                   new reprojection_error{o.x, o.y, o.variance}),
                               new reprojection_loss_function(o.variance > 0.0 ? 1.0 / o.variance : 1.0),
                               block.data(), point->second.data());
    }
  }

  // Points need no such step, as the solver writes to points_ itself.
  auto store_device_blocks = [&] {
    for (const auto& [id, block] : device_blocks) devices_[id] = detail::from_device_block(block);
  };

  ceres::Solver::Options solver;
  solver.minimizer_type = ceres::TRUST_REGION;
  solver.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  // Relative to the cost: at a cost of 200, a step that changes it by less than 0.0002 ends the
  // solve.
  solver.function_tolerance = 1e-6;
  solver.gradient_tolerance = 1e-10;
  solver.parameter_tolerance = 1e-8;
  solver.initial_trust_region_radius = 1e4;
  solver.max_trust_region_radius = 1e16;
  solver.jacobi_scaling = true;
  solver.use_nonmonotonic_steps = false;
  // Far beyond a real run, so in practice the tolerances, the iteration limit or a cancel end the
  // solve.
  solver.max_solver_time_in_seconds = 1e9;
  solver.sparse_linear_algebra_library_type = ceres::EIGEN_SPARSE;
  solver.linear_solver_ordering = std::make_shared<ceres::ParameterBlockOrdering>();
  // Lower groups are eliminated first, so points go before devices. A block added to the problem
  // has to be entered in this ordering too.
  for (auto& [id, point] : points_) solver.linear_solver_ordering->AddElementToGroup(point.data(), 0);
  for (auto& [id, block] : device_blocks) solver.linear_solver_ordering->AddElementToGroup(block.data(), 1);
  solver.linear_solver_type = ceres::SPARSE_SCHUR;
  // Residuals are evaluated on several threads at once, so functors and losses must not change
  // shared state.
  solver.num_threads = omp_get_max_threads();
  solver.minimizer_progress_to_stdout = options_.verbose;
  solver.max_num_iterations = static_cast<int>(static_cast<std::uint32_t>(options_.max_iterations));
  // Without this the blocks would keep their starting values until the solve returns, and the
  // callback would copy stale devices.
  solver.update_state_every_iteration = true;
  // Ceres does not own the callback; it lives on the stack here and captures locals by reference,
  // which is valid because the solve finishes within this scope.
  iteration_callback callback(options_.verbose, options_.cancel, [&](std::uint64_t iteration) {
    // Stored before progress is reported, so a handler that looks at the devices finds this
    // iteration's state. Focal signs are not yet normalised at that point.
    store_device_blocks();
    if (options_.progress)
      options_.progress(static_cast<double>(iteration) / static_cast<double>(options_.max_iterations));
  });
  solver.callbacks.push_back(&callback);

  ceres::Solver::Summary summary;
  ceres::Solve(solver, &problem, &summary);
  if (options_.verbose) std::cout << summary.FullReport() << std::endl;

  // Copies the final blocks, which the last callback may not have seen, for example after a
  // cancel.
  store_device_blocks();
  // Works on devices_, so it has to follow the copy; an earlier flip would be overwritten by the
  // blocks.
  normalize_focal_sign();
  // Reports completion also when the solve stopped before the iteration limit.
  if (options_.progress) options_.progress(1.0);
}

}  // namespace oxel::calibration
