/*
 * Checks the Ceres adjuster from its residual functions up to whole solves. The residual functions
 * work on a 13-value device block: rotation vector at 0 to 2, translation at 3 to 5, then aspect
 * ratio, focal, skew, the principal offset at 9 and 10, and k1, k2 at 11 and 12. The later tests
 * run solve() on a synthetic scene or a hand-made problem and then read devices() and points().
 * Each solve has its own adjuster, so no state passes from one to the next.
 */
#include "oxel/calibration/bundle_adjustment_ceres.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibration_core/src/bundle_adjustment_ceres_internal.h"
#include "tests/calibration_core/bundle_adjustment_scene.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::matrix3;
using calibration_test::vector2;
using calibration_test::vector3;
using detail::device_block;
using math::math_test::is_near_matrix;

// Identity pose, focal 1, no distortion.
device_block plain_block() {
  // The braces zero all 13 entries, so only the aspect ratio (6) and the focal (7) need setting. A
  // point (x, y, z) then projects to (x / z + 0.5, y / z + 0.5).
  device_block b{};
  b[6] = 1.0;
  b[7] = 1.0;
  return b;
}

TEST(ceres_device_block, model_to_block_and_back_keeps_the_rotation) {
  // Besides the identity and an ordinary rotation, the cases sit at the two awkward ends of an
  // axis-angle form. Near pi the sine is about 1e-9, so the antisymmetric part of the matrix
  // hardly shows the axis; at 1e-7 the cosine is 1 - 5e-15, so an angle taken from the trace alone
  // would lose nearly all its digits.
  const matrix3 rotations[] = {matrix3(), math::rotation_x(0.3) * math::rotation_y(-1.1) * math::rotation_z(2.0),
                               math::rotation_axis_angle(M_PI - 1e-9, vector3(0.6, 0.0, 0.8)),
                               math::rotation_axis_angle(1e-7, vector3(0.0, 1.0, 0.0))};
  for (const matrix3& rotation : rotations) {
    const projection_model model(1.05, 1.3, 0.01, vector2(0.02, -0.03), vector2(-0.1, 0.02), rotation,
                                 vector3(0.4, -0.2, 3.0));
    const device_block block = detail::to_device_block(model);
    // These pin single slots: translation x, focal, offset y and k1. Two slots swapped in both
    // conversions would pass the round trip below but fail here.
    EXPECT_EQ(block[3], 0.4);
    EXPECT_EQ(block[7], 1.3);
    EXPECT_EQ(block[10], -0.03);
    EXPECT_EQ(block[11], -0.1);
    const projection_model back = detail::from_device_block(block);
    EXPECT_THAT(back.get_rotation(), is_near_matrix(rotation, 1e-12));
    EXPECT_EQ(back.get_translation(), model.get_translation());
    EXPECT_EQ(back.get_aspect_ratio(), 1.05);
    EXPECT_EQ(back.get_skew(), 0.01);
    EXPECT_EQ(back.get_distortion(), model.get_distortion());
  }
}

TEST(ceres_cost_functions, the_reprojection_matches_the_projection_model) {
  calibration_test::seeded_random random(7);
  for (int i = 0; i < 20; ++i) {
    // The translation of 5 in depth has to keep the sampled points in front of the device: a
    // saturated residual would be 1000 instead of projection minus observation.
    const projection_model model(random.uniform(0.9, 1.1), random.uniform(0.8, 2.0), random.uniform(-0.05, 0.05),
                                 vector2(random.uniform(-0.1, 0.1), random.uniform(-0.1, 0.1)),
                                 vector2(random.uniform(-0.2, 0.2), random.uniform(-0.05, 0.05)),
                                 random.rotation(), vector3(0.1, 0.2, 5.0));
    const vector3 point = random.point(1.0);
    const vector2 expected = model.project(point);
    double residuals[2];
    detail::evaluate_reprojection_error(detail::to_device_block(model), point, 0.25, 0.75, residuals, nullptr,
                                        nullptr);
    EXPECT_NEAR(residuals[0], expected[0] - 0.25, 1e-12);
    EXPECT_NEAR(residuals[1], expected[1] - 0.75, 1e-12);
  }
}

// The limit is a depth of 1e-8, and the limit itself still projects. Below it both residuals are
// 1000 and all derivatives are exactly zero, so the term cannot pull on the device or the point.
TEST(ceres_cost_functions, points_at_or_behind_the_centre_plane_saturate) {
  const struct {
    double depth;
    bool saturated;
  } cases[] = {{1e-8, false}, {0.99e-8, true}, {0.0, true}, {-2.0, true}, {1.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    device_block b = plain_block();
    // Coordinates this small keep the case at depth 1e-8 away from the clamp: x / z = 1e-10 / 1e-8
    // = 0.01, a residual of 0.01. With x = 1 the quotient would be 1e8.
    const vector3 point(1e-10, -2e-10, c.depth);
    double residuals[2], device_jacobian[26], point_jacobian[6];
    detail::evaluate_reprojection_error(b, point, 0.5, 0.5, residuals, device_jacobian, point_jacobian);
    if (c.saturated) {
      EXPECT_EQ(residuals[0], 1000.0);
      EXPECT_EQ(residuals[1], 1000.0);
      for (const double j : device_jacobian) EXPECT_EQ(j, 0.0);
      for (const double j : point_jacobian) EXPECT_EQ(j, 0.0);
    } else {
      EXPECT_LT(std::fabs(residuals[0]), 1000.0);
      EXPECT_NE(device_jacobian[9], 0.0);  // the principal offset always moves the projection
      EXPECT_NE(point_jacobian[0], 0.0);
    }
  }
}

// Each residual is clamped on its own to [-1000, 1000] and loses its derivatives when the clamp
// acts. The two ends differ: exactly +1000 keeps its derivatives, exactly -1000 does not.
TEST(ceres_cost_functions, residuals_beyond_a_thousand_clamp_with_zero_derivatives) {
  // On the optical axis the projection is (0.5, 0.5); the observation sets the residual.
  const struct {
    double residual, expected;
    bool constant;
  } cases[] = {{1000.0, 1000.0, false}, {1000.5, 1000.0, true}, {-1000.0, -1000.0, true},
               {-1000.5, -1000.0, true}, {999.75, 999.75, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.residual);
    double residuals[2], device_jacobian[26];
    detail::evaluate_reprojection_error(plain_block(), vector3(0, 0, 2), 0.5 - c.residual, 0.5, residuals,
                                        device_jacobian, nullptr);
    EXPECT_EQ(residuals[0], c.expected);
    EXPECT_EQ(residuals[1], 0.0);
    EXPECT_EQ(device_jacobian[9], c.constant ? 0.0 : 1.0);  // d residual x / d offset x
  }
}

// On the axis the normalised coordinates are (0, 0), so focal and distortion have nothing to act
// on. The projection is 0.5 plus the offset, 0.53 and 0.48, and the observation (0, 0) leaves it
// as the residual.
TEST(ceres_cost_functions, the_optical_axis_ignores_distortion) {
  for (const double k : {0.0, 0.7, -1.5}) {
    device_block b = plain_block();
    b[9] = 0.03;
    b[10] = -0.02;
    b[11] = k;
    b[12] = -k;
    b[7] = 1.7;
    double residuals[2];
    detail::evaluate_reprojection_error(b, vector3(0, 0, 3), 0.0, 0.0, residuals, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(residuals[0], 0.53);
    EXPECT_DOUBLE_EQ(residuals[1], 0.48);
  }
}

TEST(ceres_cost_functions, pose_distance_and_single_value_terms) {
  device_block b = plain_block();
  b[3] = 1.0;
  b[4] = 2.0;
  b[5] = 3.0;
  double position[3];
  // The centre is -R^T t, here (-1, -2, -3); less the prior position (0.5, 0.25, -1) that gives
  // (-1.5, -2.25, -2).
  detail::evaluate_model_position_error(b, vector3(0.5, 0.25, -1.0), position);
  EXPECT_EQ(position[0], -1.5);
  EXPECT_EQ(position[1], -2.25);
  EXPECT_EQ(position[2], -2.0);

  const matrix3 prior = math::rotation_z(0.4);
  double rotation[9];
  // The prior is handed over as nine values by rows, and the error is R minus the prior entry by
  // entry. R is still the identity, whose ones sit where k % 4 is 0.
  detail::evaluate_model_rotation_error(b, &prior(0, 0), rotation);
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(rotation[k], (k % 4 == 0 ? 1.0 : 0.0) - prior(k / 3, k % 3)) << k;

  // A quarter turn about z moves the centre of t = (1, 0, 0) to (0, 1, 0).
  b = plain_block();
  // This also tells the transpose from the plain matrix: -R t would give (0, -1, 0).
  b[2] = M_PI / 2;
  b[3] = 1.0;
  detail::evaluate_model_position_error(b, vector3(0, 0, 0), position);
  EXPECT_NEAR(position[0], 0.0, 1e-15);
  EXPECT_NEAR(position[1], 1.0, 1e-15);

  EXPECT_DOUBLE_EQ(detail::evaluate_reconstruction_distance_error(vector3(1, 2, 2), vector3(0, 0, 0), 2.5), 0.5);
  b[7] = 1.25;
  // The arguments after the data are the block's size, the prior value and the index of the entry
  // compared: 1.25 - 1 = 0.25 at slot 7, and 6 - 1 = 5 for the point's z below.
  EXPECT_EQ(detail::evaluate_trivial_error(b.data(), 13, 1.0, 7), 0.25);
  const vector3 point(4, 5, 6);
  EXPECT_EQ(detail::evaluate_trivial_error(point.data(), 3, 1.0, 2), 5.0);
}

// The loss returns rho, rho' and rho'' at the squared residual s. The expected values fit rho(s) =
// 2 (sqrt(1 + a s) - 1): for a = 4 they are 0, 4 and -8 at s = 0.
TEST(ceres_cost_functions, the_observation_loss_is_pseudo_huber) {
  const double a = 4.0;
  const auto at_zero = detail::evaluate_reprojection_loss(a, 0.0);
  EXPECT_EQ(at_zero[0], 0.0);
  EXPECT_EQ(at_zero[1], a);
  EXPECT_EQ(at_zero[2], -a * a / 2.0);
  // rho' and rho'' are the derivatives of rho.
  const double s = 0.7, h = 1e-6;
  const auto here = detail::evaluate_reprojection_loss(a, s);
  const auto up = detail::evaluate_reprojection_loss(a, s + h);
  const auto down = detail::evaluate_reprojection_loss(a, s - h);
  EXPECT_NEAR(here[1], (up[0] - down[0]) / (2 * h), 1e-7);
  EXPECT_NEAR(here[2], (up[1] - down[1]) / (2 * h), 1e-7);
  // Far out the slope never reaches zero.
  EXPECT_EQ(detail::evaluate_reprojection_loss(1e-300, 1e300)[1] > 0.0, true);
  EXPECT_GE(detail::evaluate_reprojection_loss(1.0, 1e308)[1], 2.2250738585072014e-308);
}

using scene_test::make_scene;
using scene_test::scene_settings;

// A device's distance from the truth: rotation angle (degrees), centre
// distance and relative focal error.
struct pose_error {
  double degrees, centre, focal;
};

pose_error error_of(const projection_model& device, const projection_model& truth) {
  return {scene_test::rotation_angle_between(device.get_rotation(), truth.get_rotation()) * 180.0 / M_PI,
          length(device.get_center() - truth.get_center()),
          std::fabs(device.get_focal() / truth.get_focal() - 1.0)};
}

// Two solves share one problem and differ in their start. Rotation and focal are measured against
// the truth, the centre against the second solve, so a start that ends in another minimum shows
// even below the size of the noise.
TEST(bundle_adjustment_ceres, recovers_a_synthetic_scene) {
  const scene_test::scene s = make_scene(scene_settings{});
  bundle_adjustment_ceres adjuster(bundle_adjustment::options{});
  adjuster.solve(s.problem, s.start_devices, s.start_points);
  // The noise puts the best fit itself some millimetres off the truth: the
  // centres are held to the fit reached from the truth, which the noise alone decides.
  bundle_adjustment_ceres from_truth(bundle_adjustment::options{});
  from_truth.solve(s.problem, s.truth_devices, s.truth_points);
  for (const auto& [id, device] : adjuster.devices()) {
    SCOPED_TRACE(id);
    const pose_error e = error_of(device, s.truth_devices.at(id));
    EXPECT_LT(e.degrees, 0.1);
    EXPECT_LT(length(device.get_center() - from_truth.devices().at(id).get_center()), 0.0005);
    EXPECT_LT(error_of(from_truth.devices().at(id), s.truth_devices.at(id)).centre, 0.01);
    EXPECT_LT(e.focal, 0.005);
  }
  EXPECT_LT(scene_test::mean_reprojection_error(s.problem, adjuster.devices(), adjuster.points()), 1.2 / 1024);
  // The start was far off.
  EXPECT_GT(scene_test::mean_reprojection_error(s.problem, s.start_devices, s.start_points), 10.0 / 1024);
}

TEST(bundle_adjustment_ceres, a_device_without_priors_frees_all_its_values) {
  scene_test::scene s = make_scene(scene_settings{.points = 60});
  s.problem.intrinsic_priors.erase(2);
  bundle_adjustment_ceres adjuster(bundle_adjustment::options{});
  adjuster.solve(s.problem, s.start_devices, s.start_points);
  const detail::device_block start = detail::to_device_block(s.start_devices.at(2));
  const detail::device_block result = detail::to_device_block(adjuster.devices().at(2));
  // Bounds by slot: rotation and translation within 10, aspect ratio and focal from 0.1 to 10 and
  // so positive, skew within 1, offset and distortion within 2.
  const double lower[13] = {-10, -10, -10, -10, -10, -10, 0.1, 0.1, -1, -2, -2, -2, -2};
  const double upper[13] = {10, 10, 10, 10, 10, 10, 10, 10, 1, 2, 2, 2, 2};
  for (int i = 0; i < 13; ++i) {
    EXPECT_NE(result[i], start[i]) << i;
    EXPECT_GE(result[i], lower[i]) << i;
    EXPECT_LE(result[i], upper[i]) << i;
  }
}

// One device seen by every point of the scene, its priors chosen by the case.
TEST(bundle_adjustment_ceres, priors_hold_or_pull_the_device) {
  const scene_test::scene s = make_scene(scene_settings{.points = 60});
  const projection_model& start = s.start_devices.at(1);

  {
    SCOPED_TRACE("distortion not optimised keeps the input k1, k2 against the prior");
    bundle_adjustment_problem problem = s.problem;
    intrinsic_prior prior;
    // The prior is tight and far from the input, 0.3 against 0.01 for k1, so it would drag the
    // distortion if that were free. The focal must still change, which shows the device was
    // solved.
    prior.k1 = 0.3;
    prior.k2 = -0.2;
    prior.k1_variance = prior.k2_variance = 1e-6;
    problem.intrinsic_priors[1] = prior;
    bundle_adjustment_ceres::device_map devices = s.start_devices;
    devices[1].set_distortion(vector2(0.01, -0.004));
    bundle_adjustment::options options;
    options.optimize_distortion = false;
    bundle_adjustment_ceres adjuster(options);
    adjuster.solve(problem, devices, s.start_points);
    EXPECT_EQ(adjuster.devices().at(1).get_distortion(), vector2(0.01, -0.004));
    EXPECT_NE(adjuster.devices().at(1).get_focal(), start.get_focal());
  }
  {
    SCOPED_TRACE("all variances 0 hold the block at the priors");
    bundle_adjustment_problem problem = s.problem;
    intrinsic_prior prior;
    prior.aspect_ratio = 1.01;
    prior.focal = 1.4;
    prior.skew = 0.002;
    prior.principal_point = vector2(0.52, 0.47);
    prior.k1 = 0.01;
    prior.k2 = 0.001;
    // For a prior, variance 0 means exact: the value is set to the prior and held there, whatever
    // the start was. A distance constraint reads 0 differently, as weight 1.
    prior.aspect_ratio_variance = prior.focal_variance = prior.skew_variance = 0.0;
    prior.principal_point_variance = vector2(0, 0);
    prior.k1_variance = prior.k2_variance = 0.0;
    problem.intrinsic_priors[1] = prior;
    pose_prior pose;
    pose.rotation = s.truth_devices.at(1).get_rotation();
    pose.translation = vector3(0.01, 0.02, 4.0);
    pose.rotation_variance = pose.translation_variance = 0.0;
    pose.position_variance = 1e-4;  // soft: adds a term, the block stays constant
    problem.pose_priors[1] = pose;
    bundle_adjustment_ceres adjuster(bundle_adjustment::options{});
    adjuster.solve(problem, s.start_devices, s.start_points);
    const projection_model& held = adjuster.devices().at(1);
    EXPECT_EQ(held.get_aspect_ratio(), 1.01);
    EXPECT_EQ(held.get_focal(), 1.4);
    EXPECT_EQ(held.get_skew(), 0.002);
    // The prior gives the principal point, the model its offset from 0.5. The subtraction is
    // repeated here because 0.52 - 0.5 in doubles is not the double 0.02.
    EXPECT_EQ(held.get_principal_offset(), vector2(0.52 - 0.5, 0.47 - 0.5));
    EXPECT_EQ(held.get_distortion(), vector2(0.01, 0.001));
    EXPECT_EQ(held.get_translation(), pose.translation);
    EXPECT_THAT(held.get_rotation(), is_near_matrix(pose.rotation, 1e-12));
  }
  {
    SCOPED_TRACE("pose priors are ignored when switched off");
    bundle_adjustment_problem problem = s.problem;
    pose_prior pose;
    pose.rotation = start.get_rotation();
    // An exact prior this far off would hold the device at (9, 9, 9) if it were applied, so
    // ignoring it and obeying it cannot be confused.
    pose.translation = vector3(9, 9, 9);
    pose.rotation_variance = pose.translation_variance = 0.0;
    problem.pose_priors[1] = pose;
    bundle_adjustment::options options;
    options.use_pose_priors = false;
    bundle_adjustment_ceres with_prior(options), without_prior(options);
    with_prior.solve(problem, s.start_devices, s.start_points);
    without_prior.solve(s.problem, s.start_devices, s.start_points);
    EXPECT_NEAR(length(with_prior.devices().at(1).get_center() - without_prior.devices().at(1).get_center()), 0.0,
                1e-9);
    EXPECT_GT(length(with_prior.devices().at(1).get_translation() - pose.translation), 1.0);
  }
}

// Two points held softly at distance 1 and pulled apart by a distance
// constraint of 3: the result shows the constraint's weight.
bundle_adjustment::point_map stretched_points(double constraint_variance) {
  // The two point priors and the constraint are the whole problem, without devices or
  // observations. The points start at their priors, 1 apart, so only the constraint sets them
  // moving.
  bundle_adjustment_problem problem;
  problem.point_priors[1] = point_prior{vector3(0, 0, 0), vector3(1, 1, 1)};
  problem.point_priors[2] = point_prior{vector3(1, 0, 0), vector3(1, 1, 1)};
  problem.distance_constraints[{1, 2}] = distance_constraint{3.0, constraint_variance};
  bundle_adjustment_ceres adjuster(bundle_adjustment::options{});
  adjuster.solve(problem, {}, {{1, vector3(0, 0, 0)}, {2, vector3(1, 0, 0)}});
  return adjuster.points();
}

// With squared errors divided by the variance, each point moves u along x and 2 u^2 + w (2 - 2u)^2
// is least at u = 2w / (1 + 2w). Variance 1 gives w = 1, u = 2/3 and a distance of 2.33; variance
// 0.01 gives w = 100 and 2.99. Variance 0 must match the first and not act as an infinite weight.
TEST(bundle_adjustment_ceres, a_distance_constraint_of_variance_zero_weighs_one) {
  const auto zero = stretched_points(0.0);
  const auto one = stretched_points(1.0);
  const auto tight = stretched_points(0.01);
  const double stretched = length(zero.at(2) - zero.at(1));
  EXPECT_GT(stretched, 1.5);
  EXPECT_NEAR(stretched, length(one.at(2) - one.at(1)), 1e-9);
  EXPECT_GT(length(tight.at(2) - tight.at(1)), stretched + 0.5);
}

TEST(bundle_adjustment_ceres, progress_reports_each_iteration_then_one) {
  const scene_test::scene s = make_scene(scene_settings{.points = 40});
  std::vector<double> reports;
  bundle_adjustment::options options;
  options.max_iterations = 10;
  options.progress = [&](double p) { reports.push_back(p); };
  bundle_adjustment_ceres adjuster(options);
  adjuster.solve(s.problem, s.start_devices, s.start_points);
  // Report i carries i / 10, beginning with 0 before any step. Ten iterations thus give at most 11
  // reports, and the closing 1.0 makes the 12 allowed below.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.back(), 1.0);
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_DOUBLE_EQ(reports[i], static_cast<double>(i) / 10.0);
  EXPECT_LE(reports.size(), 12u);
}

// Exact priors go in before the first iteration, so they show in the result even when cancel stops
// the solve at once. The cancelled iteration makes no report; the single progress call is the
// closing 1.0.
TEST(bundle_adjustment_ceres, cancel_returns_the_input_with_exact_priors_applied) {
  const scene_test::scene s = make_scene(scene_settings{.points = 40});
  bundle_adjustment_problem problem = s.problem;
  intrinsic_prior prior;
  prior.focal = 1.25;
  prior.focal_variance = 0.0;
  problem.intrinsic_priors[3] = prior;
  int progress_calls = 0, cancel_calls = 0;
  double last_progress = 0.0;
  bundle_adjustment::options options;
  options.cancel = [&] { return ++cancel_calls > 0; };
  options.progress = [&](double p) {
    ++progress_calls;
    last_progress = p;
  };
  bundle_adjustment_ceres adjuster(options);
  adjuster.solve(problem, s.start_devices, s.start_points);
  EXPECT_EQ(cancel_calls, 1);
  EXPECT_EQ(progress_calls, 1);
  EXPECT_EQ(last_progress, 1.0);
  EXPECT_EQ(adjuster.devices().at(3).get_focal(), 1.25);
  EXPECT_EQ(adjuster.devices().at(0).get_translation(), s.truth_devices.at(0).get_translation());
  EXPECT_EQ(adjuster.devices().at(2).get_focal(), s.start_devices.at(2).get_focal());
  EXPECT_THAT(adjuster.devices().at(2).get_rotation(), is_near_matrix(s.start_devices.at(2).get_rotation(), 1e-12));
  for (const auto& [id, p] : s.start_points) {
    const auto prior = problem.point_priors.find(id);
    EXPECT_EQ(adjuster.points().at(id), prior == problem.point_priors.end() ? p : prior->second.position) << id;
  }
}

// A distance of 5 at variance 1e-6 would pull hard on free points. Device 1 must still move, so
// the unchanged points cannot come from a solve that did nothing.
TEST(bundle_adjustment_ceres, points_not_optimised_come_back_unchanged) {
  const scene_test::scene s = make_scene(scene_settings{.points = 40});
  bundle_adjustment_problem problem = s.problem;
  problem.distance_constraints[{100, 101}] = distance_constraint{5.0, 1e-6};
  bundle_adjustment::options options;
  options.optimize_points = false;
  bundle_adjustment_ceres adjuster(options);
  adjuster.solve(problem, s.start_devices, s.start_points);
  EXPECT_EQ(adjuster.points(), s.start_points);
  EXPECT_NE(adjuster.devices().at(1).get_translation(), s.start_devices.at(1).get_translation());
}

}  // namespace
}  // namespace oxel::calibration
