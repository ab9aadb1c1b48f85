/*
 * Checks the L-BFGS adjuster at two levels: the value and gradient of its objective, then whole
 * solves. prepare() flattens the start into x, 19 values per device followed by 3 per point, both
 * in id order, and objective(x, gradient) evaluates at any such x. Afterwards devices() and
 * points() hold the values from x, which the comparison with the written-out definition relies on.
 * The 19 values include the rotation as nine free entries, so a penalty term has to keep it close
 * to orthonormal.
 */
#include "oxel/calibration/bundle_adjustment_lbfgs.h"
#include "oxel/calibration/bundle_adjustment_ceres.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "oxel/math/cascaded_sum.h"

#include "tests/calibration_core/bundle_adjustment_scene.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::matrix3;
using calibration_test::vector2;
using calibration_test::vector3;
using scene_test::make_scene;
using scene_test::scene_settings;

// Two devices, eight points, a soft prior of every kind and a distance
// constraint; the rotations slightly off so that the orthonormality term
// counts.
struct small_problem {
  bundle_adjustment_problem problem;
  bundle_adjustment::device_map devices;
  bundle_adjustment::point_map points;
};

// Both devices see points 10 to 17, with noise of at most 0.02 per axis. A squared residual is
// then at most about 0.0008, far from the saturation at 1, where central differences would meet a
// kink.
small_problem make_small_problem(std::uint64_t seed) {
  calibration_test::seeded_random random(seed);
  small_problem s;
  for (std::uint64_t d = 0; d < 2; ++d) {
    matrix3 rotation = math::rotation_y(d == 0 ? 0.2 : -0.3) * math::rotation_x(0.1);
    for (int k = 0; k < 9; ++k) rotation.data()[k] += random.uniform(-0.01, 0.01);
    s.devices[d] = projection_model(1.0 + random.uniform(-0.02, 0.02), 1.2 + random.uniform(-0.1, 0.1),
                                    random.uniform(-0.01, 0.01),
                                    vector2(random.uniform(-0.05, 0.05), random.uniform(-0.05, 0.05)),
                                    vector2(random.uniform(-0.1, 0.1), random.uniform(-0.05, 0.05)), rotation,
                                    vector3(random.uniform(-0.2, 0.2), random.uniform(-0.2, 0.2), 4.0));
  }
  for (std::uint64_t p = 10; p < 18; ++p) {
    s.points[p] = random.point(1.0);
    for (std::uint64_t d = 0; d < 2; ++d) {
      const vector2 q = s.devices[d].project(s.points[p]);
      s.problem.observations[d][p] =
          observation{q[0] + random.uniform(-0.02, 0.02), q[1] + random.uniform(-0.02, 0.02), 1e-4 * (1 + d)};
    }
  }
  // Device 1 gets the intrinsic prior and device 0 the pose prior. The variances set here are all
  // above 0, because an exact prior would hold its value instead of adding a term to
  // differentiate.
  intrinsic_prior intrinsics;
  intrinsics.focal = 1.1;
  intrinsics.focal_variance = 0.01;
  intrinsics.aspect_ratio_variance = 0.001;
  intrinsics.skew_variance = 0.002;
  intrinsics.principal_point = vector2(0.52, 0.49);
  intrinsics.principal_point_variance = vector2(0.01, 0.03);
  intrinsics.k1 = 0.05;
  intrinsics.k1_variance = 0.1;
  intrinsics.k2_variance = 0.2;
  s.problem.intrinsic_priors[1] = intrinsics;
  pose_prior pose;
  pose.rotation = math::rotation_y(0.25);
  pose.rotation_variance = 0.05;
  pose.translation = vector3(0.1, 0.0, 3.8);
  pose.translation_variance = 0.02;
  pose.position = vector3(-0.5, 0.3, -4.0);
  pose.position_variance = 0.1;
  s.problem.pose_priors[0] = pose;
  // The axes have different variances, so a mix-up between them shows in the gradient.
  s.problem.point_priors[11] = point_prior{vector3(0.1, 0.2, 0.3), vector3(0.5, 0.25, 0.125)};
  s.problem.distance_constraints[{12, 15}] = distance_constraint{1.5, 0.04};
  s.problem.distance_constraints[{13, 99}] = distance_constraint{1.0, 0.04};  // unknown point: skipped
  return s;
}

TEST(bundle_adjustment_lbfgs, the_gradient_matches_central_differences) {
  for (const std::uint64_t seed : {3u, 4u}) {
    small_problem s = make_small_problem(seed);
    bundle_adjustment_lbfgs adjuster(bundle_adjustment::options{});
    std::vector<double> x = adjuster.prepare(s.problem, s.devices, s.points);
    // Two devices of 19 values and eight points of 3 make 62 entries. The scale is 1 over the
    // observations used, 2 * 8 = 16.
    ASSERT_EQ(x.size(), 2u * 19u + 8u * 3u);
    EXPECT_EQ(adjuster.observation_scale(), 1.0 / 16.0);
    std::vector<double> gradient, ignored;
    adjuster.objective(x, gradient);
    for (std::size_t i = 0; i < x.size(); ++i) {
      // The step grows with the entry, so that x + h still differs from x in enough digits for
      // large values, and it is at least 1e-6. The tolerance below scales with the slope in the
      // same way.
      const double h = 1e-6 * std::max(1.0, std::fabs(x[i]));
      std::vector<double> up = x, down = x;
      up[i] += h;
      down[i] -= h;
      const double numeric = (adjuster.objective(up, ignored) - adjuster.objective(down, ignored)) / (2.0 * h);
      EXPECT_NEAR(gradient[i], numeric, 1e-6 * std::max(1.0, std::fabs(numeric))) << "entry " << i;
    }
  }
}

// The reprojection and orthonormality terms as the objective is defined,
// term by term, through the model's general projection with its 2 x 19
// Jacobian: for a problem without priors or constraints.
double defined_objective(const bundle_adjustment_problem& problem, const bundle_adjustment::device_map& devices,
                         const bundle_adjustment::point_map& points, const bundle_adjustment::options& options,
                         double scale, std::vector<double>& gradient) {
  // The gradient has the layout of x. Held points keep their slots, which then stay zero.
  const std::size_t device_values = 19 * devices.size();
  gradient.assign(device_values + 3 * points.size(), 0.0);
  std::map<std::uint64_t, std::size_t> point_at;
  for (const auto& [id, point] : points) {
    // The offset is taken before the id is inserted, so the points get device_values,
    // device_values + 3 and so on; with two devices the first is at 38.
    const std::size_t at = device_values + 3 * point_at.size();
    point_at[id] = at;
  }
  // One sum takes the terms in a fixed order, for each device its observations by point id and
  // then its penalty. The result is compared to the last bit, and another order could round
  // differently.
  math::cascade_sum<double> sum;
  std::size_t block = 0;
  for (const auto& [id, device] : devices) {
    // Serves a device without observations: the loop runs zero times, but the device still adds
    // its penalty.
    static const std::map<std::uint64_t, observation> none;
    const auto seen = problem.observations.find(id);
    for (const auto& [point_id, o] : seen == problem.observations.end() ? none : seen->second) {
      const auto found = points.find(point_id);
      if (found == points.end()) continue;
      const vector3& X = found->second;
      math::matrix<2, 3, double> point_jacobian;
      dense_matrix model_jacobian;
      const vector2 p = device.project_with_jacobian(X, point_jacobian, model_jacobian, options.optimize_distortion);
      const double rx = p[0] - o.x;
      const double ry = p[1] - o.y;
      const double a = o.variance > 0.0 ? 1.0 / o.variance : 1.0;
      double s = rx * rx + ry * ry;
      const matrix3& R = device.get_rotation();
      const double depth = R(2, 0) * X[0] + R(2, 1) * X[1] + R(2, 2) * X[2] + device.get_translation()[2];
      // Residuals longer than 1 and points not in front of the device get the same fixed cost. The
      // depth test is negated so that a NaN depth ends up here too.
      if (s > 1.0 || !(depth > 0.0)) s = 1.0;
      // An observation costs sqrt(1 + a s) - 1: with a = 4 that is 0.0198 at s = 0.01 and 1.236 at
      // the limit s = 1. The derivative by a residual r is a r / e, hence the weight a / e below.
      const double e = std::sqrt(1.0 + a * s);
      sum.add(e - 1.0);
      // A saturated term is constant, so it adds cost but no gradient; s = 1 exactly already
      // counts as saturated.
      if (!(s < 1.0)) continue;
      const double w = a / e;
      if (options.optimize_points)
        for (int c = 0; c < 3; ++c)
          gradient[point_at.at(point_id) + c] += w * (rx * point_jacobian(0, c) + ry * point_jacobian(1, c));
      for (int c = 0; c < 19; ++c)
        gradient[block + c] += w * (rx * model_jacobian(0, c) + ry * model_jacobian(1, c));
    }
    dense_vector penalty;
    // rotation_penalty returns the penalty and fills in its 19 derivatives, so value and gradient
    // must take the same factor.
    sum.add(10000.0 * device.rotation_penalty(penalty));
    for (int c = 0; c < 19; ++c) gradient[block + c] += 10000.0 * penalty(c);
    block += 19;
  }
  // The scale is applied once to the finished sums. Applying it term by term would round
  // differently.
  for (double& g : gradient) g *= scale;
  return sum.get_sum() * scale;
}

// The objective's own evaluation of the reprojection terms is held to the
// definition's rounding: value and gradient agree to the last bit, so the
// solve follows the same iterates.
TEST(bundle_adjustment_lbfgs, the_objective_rounds_as_its_definition) {
  // The outliers bring large residuals in beside the ordinary ones. The priors are cleared below
  // because defined_objective has no terms for them.
  scene_test::scene s = make_scene(scene_settings{.devices = 3, .points = 30, .seed = 9, .outlier_fraction = 0.2});
  bundle_adjustment_problem problem = s.problem;
  problem.intrinsic_priors.clear();
  problem.pose_priors.clear();
  problem.point_priors.clear();
  // Weights that are not powers of two, so that their rounding shows.
  for (auto& [device, seen] : problem.observations)
    for (auto& [point, o] : seen) o.variance *= 1.0 + 0.37 * static_cast<double>(point % 5);
  problem.observations.at(1).begin()->second.variance = 0.0;  // weight 1
  problem.observations[1][9999] = observation{0.5, 0.5, 1.0};  // a point that is not there
  problem.observations[7][100] = observation{0.5, 0.5, 1.0};   // a device that is not there
  const struct {
    const char* name;
    bool distortion;
    bool points;
  } cases[] = {{"distortion and points", true, true}, {"no distortion", false, true}, {"points held", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bundle_adjustment::options options;
    options.optimize_distortion = c.distortion;
    options.optimize_points = c.points;
    bundle_adjustment_lbfgs adjuster(options);
    std::vector<double> x = adjuster.prepare(problem, s.start_devices, s.start_points);
    // Off the rotations and the start, so that every term counts.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += 1e-3 * std::sin(static_cast<double>(i));
    std::vector<double> gradient, defined_gradient;
    // This call has to come before defined_objective: it puts x into the adjuster, and the
    // definition reads the devices and points from there. The scale is the adjuster's own as well,
    // so this test does not check how it is counted.
    const double value = adjuster.objective(x, gradient);
    const double defined = defined_objective(problem, adjuster.devices(), adjuster.points(), options,
                                             adjuster.observation_scale(), defined_gradient);
    // Comparing bits also tells 0.0 from -0.0, which a comparison of doubles would accept as
    // equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(defined)) << value << " " << defined;
    ASSERT_EQ(gradient.size(), defined_gradient.size());
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < gradient.size(); ++i)
      if (std::bit_cast<std::uint64_t>(gradient[i]) != std::bit_cast<std::uint64_t>(defined_gradient[i]))
        differing.push_back(i);
    // gtest evaluates the streamed message only on failure, so differing[0] is not read while the
    // vector is empty.
    ASSERT_TRUE(differing.empty()) << differing.size() << " gradient entries differ, the first " << differing[0]
                                   << ": " << gradient[differing[0]] << " against "
                                   << defined_gradient[differing[0]];
  }
}

// Variance 0.25 gives weight 4 and the one observation gives scale 1, so a saturated term is
// sqrt(5) - 1. The first case misses by 1.1, and 1.1^2 = 1.21 is above 1. The point behind the
// device shows why depth is tested: with focal 1, (0.1, 0, -2) projects to 0.5 - 0.05 = 0.45,
// right on its observation, and would otherwise cost nothing.
TEST(bundle_adjustment_lbfgs, far_or_hidden_observations_saturate_without_gradient) {
  const struct {
    const char* name;
    vector3 point;
    double observed_x;
    bool saturated;
  } cases[] = {{"far from its projection", vector3(0, 0, 2), 1.6, true},
               {"behind the device", vector3(0.1, 0, -2), 0.45, true},
               {"on the centre plane", vector3(0.1, 0, 0), 0.5, true},
               {"near its projection", vector3(0, 0, 2), 0.6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bundle_adjustment_problem problem;
    problem.observations[0][1] = observation{c.observed_x, 0.5, 0.25};
    bundle_adjustment_lbfgs adjuster(bundle_adjustment::options{});
    std::vector<double> x = adjuster.prepare(problem, {{0, projection_model()}}, {{1, c.point}});
    std::vector<double> gradient;
    const double value = adjuster.objective(x, gradient);
    double gradient_size = 0.0;
    // Absolute values keep entries of opposite sign from cancelling to zero.
    for (const double g : gradient) gradient_size += std::fabs(g);
    if (c.saturated) {
      EXPECT_EQ(value, std::sqrt(1.0 + 4.0) - 1.0);
      EXPECT_EQ(gradient_size, 0.0);
    } else {
      EXPECT_NEAR(value, std::sqrt(1.0 + 4.0 * 0.01) - 1.0, 1e-15);
      EXPECT_GT(gradient_size, 0.0);
    }
  }
}

// Both solves fit the same noisy observations. The centre reached from the truth may lie up to
// 0.01 off it, but the two solves must agree within 0.0005.
TEST(bundle_adjustment_lbfgs, recovers_a_synthetic_scene) {
  const scene_test::scene s = make_scene(scene_settings{});
  bundle_adjustment_lbfgs adjuster(bundle_adjustment::options{});
  adjuster.solve(s.problem, s.start_devices, s.start_points);
  // The noise puts the best fit itself some millimetres off the truth: the
  // centres are held to the fit reached from the truth, which the noise alone decides.
  bundle_adjustment_lbfgs from_truth(bundle_adjustment::options{});
  from_truth.solve(s.problem, s.truth_devices, s.truth_points);
  for (const auto& [id, device] : adjuster.devices()) {
    SCOPED_TRACE(id);
    const projection_model& truth = s.truth_devices.at(id);
    const projection_model& best = from_truth.devices().at(id);
    EXPECT_LT(scene_test::rotation_angle_between(device.get_rotation(), truth.get_rotation()) * 180.0 / M_PI, 0.1);
    EXPECT_LT(length(device.get_center() - best.get_center()), 0.0005);
    EXPECT_LT(length(best.get_center() - truth.get_center()), 0.01);
    EXPECT_LT(std::fabs(device.get_focal() / truth.get_focal() - 1.0), 0.005);
  }
  EXPECT_LT(scene_test::mean_reprojection_error(s.problem, adjuster.devices(), adjuster.points()), 1.2 / 1024);
}

// Only the focal's prior is made exact; the scene's other prior values for the device stay. The
// result must equal 0.83 exactly, so the value is held and not just weighted heavily, while the
// translation still moves.
TEST(bundle_adjustment_lbfgs, a_focal_of_variance_zero_stays_at_its_prior) {
  const scene_test::scene s = make_scene(scene_settings{.points = 40});
  bundle_adjustment_problem problem = s.problem;
  intrinsic_prior prior = problem.intrinsic_priors.at(2);
  prior.focal = 0.83;
  prior.focal_variance = 0.0;
  problem.intrinsic_priors[2] = prior;
  bundle_adjustment::options options;
  options.max_iterations = 200;
  bundle_adjustment_lbfgs adjuster(options);
  adjuster.solve(problem, s.start_devices, s.start_points);
  EXPECT_EQ(adjuster.devices().at(2).get_focal(), 0.83);
  EXPECT_NE(adjuster.devices().at(2).get_translation(), s.start_devices.at(2).get_translation());
}

// Cancel answers true on its first call, yet the first iteration is kept and reported as 1 / 50
// before the closing 1.0. The Ceres adjuster differs: cancelled at once, it returns its input.
TEST(bundle_adjustment_lbfgs, cancel_on_the_first_iteration_stops_after_it) {
  const scene_test::scene s = make_scene(scene_settings{.points = 40});
  std::vector<double> reports;
  int cancel_calls = 0;
  bundle_adjustment::options options;
  options.max_iterations = 50;
  options.progress = [&](double p) { reports.push_back(p); };
  options.cancel = [&] { return ++cancel_calls > 0; };
  bundle_adjustment_lbfgs adjuster(options);
  adjuster.solve(s.problem, s.start_devices, s.start_points);
  EXPECT_EQ(cancel_calls, 1);
  EXPECT_EQ(reports, (std::vector<double>{1.0 / 50.0, 1.0}));
  // The devices hold the first iteration's values.
  EXPECT_NE(adjuster.devices().at(1).get_translation(), s.start_devices.at(1).get_translation());
}

// Both observations are skipped because each names a device or a point absent from the maps. With
// none left to count the scale is 1, where 1 / N would divide by zero.
TEST(bundle_adjustment_lbfgs, without_usable_observations_the_priors_still_solve) {
  bundle_adjustment_problem problem;
  problem.observations[7][1] = observation{0.5, 0.5, 1.0};  // a device that is not there
  problem.observations[0][42] = observation{0.5, 0.5, 1.0};  // a point that is not there
  problem.point_priors[1] = point_prior{vector3(1, 2, 3), vector3(0.1, 0.1, 0.1)};
  // Exactness goes by axis: variance 0 fixes x at -1, while y and z are soft and reach 0 and 4
  // because nothing pulls against them.
  problem.point_priors[2] = point_prior{vector3(-1, 0, 4), vector3(0.0, 0.2, 0.2)};
  bundle_adjustment_lbfgs adjuster(bundle_adjustment::options{});
  adjuster.solve(problem, {{0, projection_model()}}, {{1, vector3(0, 0, 0)}, {2, vector3(0, 0, 0)}});
  EXPECT_EQ(adjuster.observation_scale(), 1.0);
  EXPECT_THAT(adjuster.points().at(1), math::math_test::is_near_vector(vector3(1, 2, 3), 1e-6));
  EXPECT_EQ(adjuster.points().at(2)[0], -1.0);
  EXPECT_THAT(adjuster.points().at(2), math::math_test::is_near_vector(vector3(-1, 0, 4), 1e-6));
}

// The constraint of 5 is tight enough to move free points. The changed device translation shows
// that the solve did run.
TEST(bundle_adjustment_lbfgs, points_not_optimised_keep_their_positions) {
  const scene_test::scene s = make_scene(scene_settings{.points = 40});
  bundle_adjustment::options options;
  options.optimize_points = false;
  options.max_iterations = 100;
  bundle_adjustment_lbfgs adjuster(options);
  bundle_adjustment_problem problem = s.problem;
  problem.point_priors.clear();
  problem.distance_constraints[{100, 101}] = distance_constraint{5.0, 1e-6};
  adjuster.solve(problem, s.start_devices, s.start_points);
  EXPECT_EQ(adjuster.points(), s.start_points);
  EXPECT_NE(adjuster.devices().at(1).get_translation(), s.start_devices.at(1).get_translation());
}

// A solve with the points held leaves the point map untouched while it
// runs; afterwards the objective must again take the points from x.
TEST(bundle_adjustment_lbfgs, after_a_solve_with_held_points_the_objective_reads_moved_points) {
  small_problem s = make_small_problem(5);
  bundle_adjustment::options options;
  options.optimize_points = false;
  options.max_iterations = 20;
  bundle_adjustment_lbfgs solved(options);
  solved.solve(s.problem, s.devices, s.points);
  // This adjuster is only prepared, never solved, and serves as the reference. The solved one
  // holds other device values by now, so equal results also need the devices to be read from x.
  bundle_adjustment_lbfgs fresh(options);
  const std::vector<double> start = fresh.prepare(s.problem, s.devices, s.points);
  std::vector<double> x = start;
  // Point 11, the one with a prior, follows the two device blocks and point 10.
  const std::size_t point_11 = 2 * 19 + 3;
  for (std::size_t i = 0; i < 3; ++i) x[point_11 + i] += 0.3;
  std::vector<double> unmoved_gradient, solved_gradient, fresh_gradient;
  // Evaluated at the start first, so that a different value at x shows the moved point was read.
  const double unmoved = solved.objective(start, unmoved_gradient);
  const double after_solve = solved.objective(x, solved_gradient);
  const double value = fresh.objective(x, fresh_gradient);
  EXPECT_NE(after_solve, unmoved);
  EXPECT_EQ(after_solve, value);
  EXPECT_EQ(solved_gradient, fresh_gradient);
  EXPECT_EQ(solved.points().at(11), vector3::from_data(x.data() + point_11));
}

}  // namespace
// With observations of the default variance 1 the priors weigh as much as
// the observations and the objective, scaled by 1 / N, is very flat: the
// run still stops on its own and reaches the least-squares adjuster's fit.
TEST(bundle_adjustment_lbfgs, observations_of_variance_one_reach_the_least_squares_adjusters_error) {
  for (const std::uint64_t seed : {1u, 24u}) {
    SCOPED_TRACE(seed);
    scene_settings settings;
    settings.seed = seed;
    settings.devices = seed == 1 ? 4 : 5;
    settings.observation_variance = 1.0;
    const scene_test::scene s = make_scene(settings);
    int iterations = 0;
    bundle_adjustment::options options;
    options.max_iterations = 1000;
    // Counts progress calls, one per iteration and a closing one, so a count below 1000 means at
    // most 998 iterations.
    options.progress = [&](double) { ++iterations; };
    bundle_adjustment_lbfgs lbfgs(options);
    lbfgs.solve(s.problem, s.start_devices, s.start_points);
    bundle_adjustment_ceres ceres(bundle_adjustment::options{});
    ceres.solve(s.problem, s.start_devices, s.start_points);
    const double reached = scene_test::rms_reprojection_error(s.problem, lbfgs.devices(), lbfgs.points());
    const double least_squares = scene_test::rms_reprojection_error(s.problem, ceres.devices(), ceres.points());
    // The fits are compared by their error and not value by value, because in so flat an objective
    // different parameters can fit almost equally well.
    EXPECT_LT(reached, 1.01 * least_squares);
    EXPECT_LT(iterations, 1000) << "stopped before the iteration limit";
    EXPECT_GT(scene_test::rms_reprojection_error(s.problem, s.start_devices, s.start_points), 5.0 * reached)
        << "the start was far off";
  }
}

}  // namespace oxel::calibration
