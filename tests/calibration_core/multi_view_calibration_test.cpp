/*
 * Runs the calibration driver on synthetic problems and checks the devices, points and
 * observations it holds afterwards. Most small cases project generated points through known models
 * without noise, so their tolerances can be tight; they cover starting from a pair, resection,
 * given devices and cancelling. Progress callbacks read the driver's status while it runs, which
 * pins down the order of the phases. The last test runs a larger noisy scene once for each
 * adjuster and uses the report to count the rejected outliers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "oxel/calibration/multi_view_calibration.h"
#include "oxel/calibration/multi_view_calibration_report.h"
#include "tests/calibration_core/bundle_adjustment_scene.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::matrix3;
using calibration_test::points_seen_by;
using calibration_test::seeded_random;
using calibration_test::synthetic_projector;
using calibration_test::vector2;
using calibration_test::vector3;

projection_model beside_device() {
  return projection_model(1.0, 0.9, 0.0, vector2(-0.03, 0.02), vector2(0.0, 0.0),
                          math::rotation_x(-0.1) * math::rotation_y(0.35), vector3(-0.3, 0.1, 4.5));
}

projection_model third_device() {
  return projection_model(1.0, 1.1, 0.0, vector2(0.01, 0.0), vector2(0.0, 0.0),
                          math::rotation_x(0.05) * math::rotation_y(-0.45), vector3(0.4, 0.0, 4.2));
}

// No noise is added, so a correct calibration can bring the reprojection error down to about
// rounding level.
void observe(bundle_adjustment_problem& problem, std::uint64_t device_id, const projection_model& device,
             std::uint64_t point_id, const vector3& point) {
  const vector2 q = device.project(point);
  problem.observations[device_id][point_id] = observation{q[0], q[1], 1e-6};
}

// Two devices seeing `count` common points exactly; the points' truth comes back too.
bundle_adjustment_problem two_device_problem(int count, std::uint64_t seed, std::vector<vector3>* truth = nullptr) {
  // Callers that add a third device draw again with the same seed and count, and rely on getting
  // the same points in the same order.
  seeded_random random(seed);
  bundle_adjustment_problem problem;
  std::uint64_t id = 10;
  // Ids follow the order of the points from 10 on, so truth[k] is the position of point 10 + k.
  for (const vector3& x : points_seen_by(synthetic_projector(), random, count)) {
    observe(problem, 1, synthetic_projector(), id, x);
    observe(problem, 2, beside_device(), id, x);
    if (truth) truth->push_back(x);
    ++id;
  }
  return problem;
}

// For tests that compare results in the frame of the first device or of the given devices, which
// an alignment could change.
multi_view_calibration::settings unaligned() {
  multi_view_calibration::settings s;
  s.align = false;
  return s;
}

TEST(multi_view_calibration, two_exact_devices_start_at_the_origin_and_see_their_points) {
  const bundle_adjustment_problem problem = two_device_problem(12, 5);
  multi_view_calibration driver(unaligned());
  driver.run(problem);
  ASSERT_EQ(driver.get_devices().size(), 2u);
  // No devices are given, so the frame is free; device 1 fixes it, with its centre at the origin
  // and no rotation.
  const projection_model& first = driver.get_devices().at(1);
  EXPECT_LT(math::length(first.get_center()), 1e-9);
  EXPECT_LT(scene_test::rotation_angle_between(first.get_rotation(), matrix3()), 1e-9);
  ASSERT_EQ(driver.get_points().size(), 12u);
  EXPECT_LT(scene_test::mean_reprojection_error(driver.get_problem(), driver.get_devices(), driver.get_points()), 1e-6);
  // No calibrating pass follows in this run, so the status of the last initializing step stays.
  EXPECT_EQ(driver.get_status(), "Initializing (3/3)");
}

// Observations through lenses with barrel distortion: the pairs are fitted on
// undistorted positions, and the devices get their priors' k1 and k2 back, so
// the given (distorted) observations are reproduced.
TEST(multi_view_calibration, distorted_observations_are_fitted_undistorted_and_the_lens_comes_from_the_prior) {
  const vector2 barrel(-0.05, 0.01);
  projection_model a = synthetic_projector(), b = beside_device();
  a.set_distortion(barrel);
  b.set_distortion(barrel);
  seeded_random random(23);
  bundle_adjustment_problem problem;
  std::uint64_t id = 10;
  for (const vector3& x : points_seen_by(synthetic_projector(), random, 20)) {
    observe(problem, 1, a, id, x);
    observe(problem, 2, b, id, x);
    ++id;
  }
  // The priors state the true intrinsics with small variances. For the skew only the variance is
  // set, and its value stays at the default.
  for (const auto& [device_id, device] : {std::pair<std::uint64_t, projection_model>{1, a}, {2, b}}) {
    intrinsic_prior prior;
    prior.focal = device.get_focal();
    prior.focal_variance = 1e-6;
    prior.aspect_ratio = device.get_aspect_ratio();
    prior.aspect_ratio_variance = 1e-6;
    prior.skew_variance = 1e-6;
    // The prior's principal point is the model's offset plus one half on each axis, so an offset
    // of (0, 0) becomes (0.5, 0.5).
    prior.principal_point = device.get_principal_offset() + vector2(0.5, 0.5);
    prior.principal_point_variance = vector2(1e-6, 1e-6);
    prior.k1 = barrel[0];
    prior.k2 = barrel[1];
    problem.intrinsic_priors[device_id] = prior;
  }
  multi_view_calibration driver(unaligned());
  driver.run(problem);
  ASSERT_EQ(driver.get_devices().size(), 2u);
  // Compared without a tolerance, because k1 and k2 are taken over from the prior and not
  // estimated.
  for (const auto& [device_id, device] : driver.get_devices()) EXPECT_EQ(device.get_distortion(), barrel) << device_id;
  // The driver's problem must hold the given distorted position again, exactly. Distorting the
  // undistorted value back could leave a rounding difference.
  EXPECT_EQ(driver.get_problem().observations.at(1).at(10).x, problem.observations.at(1).at(10).x);
  EXPECT_LT(scene_test::mean_reprojection_error(problem, driver.get_devices(), driver.get_points()), 1e-6);
}

// A third device that shares too few points with the pair for a two-view
// fit is placed by resection when it sees 6 reconstructed points; with 5 it
// is dropped from the problem.
TEST(multi_view_calibration, a_device_without_a_pair_is_resected_from_six_reconstructed_points) {
  for (const int seen : {5, 6}) {
    SCOPED_TRACE(seen);
    std::vector<vector3> truth;
    // The loop below pairs id 10 + 2i with truth[2i]: i = 3 gives id 16 and truth[6]. With six
    // points the highest index is 10, inside the 14 generated.
    bundle_adjustment_problem problem = two_device_problem(14, 7, &truth);
    // Non-coplanar enough for the full linear estimate.
    for (int i = 0; i < seen; ++i) observe(problem, 3, third_device(), 10 + 2 * static_cast<std::uint64_t>(i), truth[2 * i]);
    // Default priors are enough; they are there so that the checks can show that a dropped device
    // loses its priors together with its observations.
    problem.intrinsic_priors[3] = intrinsic_prior{};
    problem.pose_priors[3] = pose_prior{};
    multi_view_calibration driver(unaligned());
    driver.run(problem);
    const bool kept = seen == 6;
    EXPECT_EQ(driver.get_devices().count(3), kept ? 1u : 0u);
    EXPECT_EQ(driver.get_problem().observations.count(3), kept ? 1u : 0u);
    EXPECT_EQ(driver.get_problem().intrinsic_priors.count(3), kept ? 1u : 0u);
    EXPECT_EQ(driver.get_problem().pose_priors.count(3), kept ? 1u : 0u);
    if (kept) {
      const projection_model& placed = driver.get_devices().at(3);
      // Looking the point up with at() also requires that each point device 3 still observes has
      // been reconstructed.
      for (const auto& [point, o] : driver.get_problem().observations.at(3))
        EXPECT_LT(math::length(placed.project(driver.get_points().at(point)) - vector2(o.x, o.y)), 1e-6);
    }
  }
}

TEST(multi_view_calibration, a_single_observing_device_places_nothing_and_still_refines) {
  bundle_adjustment_problem problem;
  // Device 4 alone sees these ten points, so there is no second device to form a pair or to
  // triangulate with.
  for (std::uint64_t p = 0; p < 10; ++p) problem.observations[4][p] = observation{0.1 * p, 0.5, 1.0};
  multi_view_calibration::settings s;
  s.refine = true;
  std::vector<std::string> statuses;
  // The callback asks the driver for its status, but the driver is built from the settings that
  // hold the callback. The pointer breaks this circle and must be set before run() makes its first
  // report.
  multi_view_calibration* running = nullptr;
  s.progress = [&](double) {
    if (statuses.empty() || statuses.back() != running->get_status()) statuses.push_back(running->get_status());
  };
  multi_view_calibration driver(s);
  running = &driver;
  driver.run(problem);
  EXPECT_TRUE(driver.get_devices().empty());
  EXPECT_TRUE(driver.get_points().empty());
  // Without a pair the run goes from the first initializing step straight to the four passes;
  // steps 2/3 and 3/3 are not announced.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Initializing (1/3)", "Calibrating (1/4)", "Calibrating (2/4)",
                                                 "Calibrating (3/4)", "Calibrating (4/4)"}));
}

TEST(multi_view_calibration, the_passes_loosen_step_by_step) {
  multi_view_calibration driver(multi_view_calibration::settings{});
  struct expected_pass {
    int pass;
    std::uint64_t iterations;
    bool distortion;
    bool pose_priors;
  };
  for (const expected_pass& e : {expected_pass{1, 1000, false, false}, expected_pass{2, 1000, false, false},
                                 expected_pass{3, 5000, true, false}, expected_pass{4, 5000, true, true}}) {
    SCOPED_TRACE(e.pass);
    // The options of a pass can be asked for without a run. Distortion is freed from pass 3 on and
    // pose priors join only in pass 4, while the points are free in all four.
    const bundle_adjustment::options o = driver.pass_options(e.pass);
    EXPECT_EQ(o.max_iterations, e.iterations);
    EXPECT_EQ(o.optimize_distortion, e.distortion);
    EXPECT_EQ(o.use_pose_priors, e.pose_priors);
    EXPECT_TRUE(o.optimize_points);
  }
}

// Every status is announced with progress 0 before any other value.
TEST(multi_view_calibration, statuses_come_in_order_each_starting_at_zero) {
  bundle_adjustment_problem problem = two_device_problem(16, 9);
  std::vector<vector3> truth;
  // The same seed and count as in two_device_problem above, so device 3 sees the same points under
  // the same ids. With another seed, one id would stand for two different positions.
  seeded_random random(9);
  std::uint64_t id = 10;
  for (const vector3& x : points_seen_by(synthetic_projector(), random, 16)) observe(problem, 3, third_device(), id++, x);
  multi_view_calibration::settings s;
  s.refine = true;
  // The order of the statuses does not depend on a converged result, so a few iterations are
  // enough.
  s.adjustment.max_iterations = 20;
  std::vector<std::pair<std::string, double>> reports;
  multi_view_calibration* running = nullptr;
  s.progress = [&](double value) { reports.emplace_back(running->get_status(), value); };
  multi_view_calibration driver(s);
  running = &driver;
  driver.run(problem);
  std::vector<std::string> order;
  // Only the first report after a change of status has to be 0. A status that came back later
  // would be added to the order again and fail the comparison below.
  for (const auto& [status, value] : reports) {
    if (!order.empty() && order.back() == status) continue;
    order.push_back(status);
    EXPECT_EQ(value, 0.0) << status;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Initializing (1/3)", "Initializing (2/3)", "Initializing (3/3)",
                                             "Calibrating (1/4)", "Calibrating (2/4)", "Calibrating (3/4)",
                                             "Calibrating (4/4)"}));
  EXPECT_EQ(driver.get_devices().size(), 3u);
}

TEST(multi_view_calibration, a_cancel_in_the_pair_loop_leaves_nothing_and_the_observations_as_given) {
  bundle_adjustment_problem problem = two_device_problem(16, 3);
  // Repeats the seed and count of the problem above, so that ids 10 to 25 mean the same points for
  // device 3.
  seeded_random random(3);
  std::uint64_t id = 10;
  for (const vector3& x : points_seen_by(synthetic_projector(), random, 16)) observe(problem, 3, third_device(), id++, x);
  // Distortion priors make the undistorted observations differ from the given ones.
  for (const std::uint64_t d : {1u, 2u, 3u}) {
    intrinsic_prior prior;
    prior.k1 = -0.05;
    problem.intrinsic_priors[d] = prior;
  }
  multi_view_calibration::settings s;
  bool stop = false;
  // The first value above zero sets the flag, and it stays set even if a later report is 0 again.
  // The zero that opens a status does not cancel, so the run gets past its start.
  s.progress = [&](double value) { stop = stop || value > 0.0; };
  s.cancel = [&] { return stop; };
  multi_view_calibration driver(s);
  driver.run(problem);
  // Three devices that share all 16 points give enough to place them, so the empty maps are the
  // effect of the cancel.
  EXPECT_TRUE(driver.get_devices().empty());
  EXPECT_TRUE(driver.get_points().empty());
  ASSERT_EQ(driver.get_problem().observations.size(), problem.observations.size());
  for (const auto& [device, seen] : problem.observations)
    for (const auto& [point, o] : seen) {
      const observation& back = driver.get_problem().observations.at(device).at(point);
      // Exact equality shows that the given values are put back on the cancelled path too, and not
      // only after a full run.
      EXPECT_EQ(back.x, o.x);
      EXPECT_EQ(back.y, o.y);
    }
}

TEST(multi_view_calibration, given_devices_triangulate_and_resect_the_rest) {
  std::vector<vector3> truth;
  bundle_adjustment_problem problem = two_device_problem(20, 13, &truth);
  // Device 3 sees the first 8 of the 20 points, ids 10 to 17, which is more than the six that
  // resection needs.
  for (std::size_t i = 0; i < 8; ++i) observe(problem, 3, third_device(), 10 + i, truth[i]);
  const multi_view_calibration::device_map given{{1, synthetic_projector()}, {2, beside_device()}};
  multi_view_calibration driver(unaligned());
  driver.run(problem, given);
  ASSERT_EQ(driver.get_points().size(), 20u);
  // The given devices fix the frame and the scale, so positions can be compared with the truth as
  // they are.
  for (std::size_t i = 0; i < truth.size(); ++i) EXPECT_LT(math::length(driver.get_points().at(10 + i) - truth[i]), 1e-6);
  ASSERT_EQ(driver.get_devices().count(3), 1u);
  EXPECT_LT(math::length(driver.get_devices().at(3).get_center() - third_device().get_center()), 1e-5);
  // Exact equality again: a given device must come back with the translation it was passed in
  // with.
  EXPECT_EQ(driver.get_devices().at(1).get_translation(), synthetic_projector().get_translation());
}

// The ground-truth scene: 3 cameras and 2 projectors round a 5 m scene, 400
// points, device 0 and three points known, noisy observations with 3 %
// outliers.
class multi_view_calibration_scene : public ::testing::TestWithParam<int> {};

TEST_P(multi_view_calibration_scene, calibrates_every_device_and_rejects_the_outliers) {
  scene_test::scene_settings options;
  options.devices = 5;
  options.points = 400;
  options.seed = 21;
  options.outlier_fraction = 0.03;
  const scene_test::scene scene = scene_test::make_scene(options);
  // Seeds std::rand, so that code drawing from it repeats its choices; the trace below names the
  // seed when a check fails.
  std::srand(21);
  SCOPED_TRACE("srand seed 21");

  multi_view_calibration::settings s;
  s.robust = true;
  s.refine = true;
  s.adjuster = GetParam();
  multi_view_calibration driver(s);
  driver.run(scene.problem);

  ASSERT_EQ(driver.get_devices().size(), 5u);
  for (const auto& [id, truth] : scene.truth_devices) {
    SCOPED_TRACE(id);
    // Alignment is not switched off here, and the centres are compared with the truth directly, so
    // the result must be in the scene's own frame and scale.
    EXPECT_LT(math::length(driver.get_devices().at(id).get_center() - truth.get_center()), 0.01);
  }
  // The report gets the scene's problem and not the driver's, because rejected observations are
  // those in the given problem that the driver did not keep.
  const multi_view_calibration_report report(scene.problem, driver, {});
  double sum = 0.0;
  int count = 0;
  for (const auto& [id, statistics] : report.get_reprojection_statistics()) {
    // Weights each device's mean by its number of errors, which gives the mean over all
    // observations. Means of 1 from one error and 3 from three errors give 10 / 4 = 2.5, not 2.
    sum += statistics.mean * statistics.samples;
    count += statistics.count;
  }
  ASSERT_GT(count, 0);
  EXPECT_LT(sum / count, 1.5 / 1024.0);

  int outliers = 0, caught = 0;
  for (const auto& [device, seen] : scene.problem.observations)
    for (const auto& [point, o] : seen) {
      const vector2 truth = scene.truth_devices.at(device).project(scene.truth_points.at(point));
      // Outliers are found from the truth, not from a list: an observation counts as one when it
      // lies at least 10 / 1024, about 0.0098, from the true projection. Smaller differences are
      // taken as noise.
      if (math::length(truth - vector2(o.x, o.y)) < 10.0 / 1024.0) continue;
      ++outliers;
      const auto rejected = report.get_rejected_observations().find(device);
      // A device with nothing rejected may have no entry, so the end check has to come before the
      // set is read. The bool adds 1 for a caught outlier and 0 for a missed one.
      caught += rejected != report.get_rejected_observations().end() && rejected->second.count(point) != 0;
    }
  // Keeps the share below from resting on a handful of cases. With 30 outliers, for example, at
  // least 27 must be caught.
  ASSERT_GT(outliers, 20);
  EXPECT_GE(caught, 0.9 * outliers) << caught << " of " << outliers;

  // A copy of the finished driver gives the same result back.
  multi_view_calibration copy = driver;
  // Reads the devices and points from the copy's adjuster again, which gives the same values only
  // if copying carried the adjuster's state along.
  copy.update_from_adjuster();
  for (const auto& [id, device] : driver.get_devices())
    EXPECT_LT(math::length(copy.get_devices().at(id).get_center() - device.get_center()), 1e-9);
  for (const auto& [id, x] : driver.get_points()) EXPECT_LT(math::length(copy.get_points().at(id) - x), 1e-9);
}

// Each value reaches settings::adjuster through GetParam(), so both choices have to meet the same
// limits.
INSTANTIATE_TEST_SUITE_P(adjusters, multi_view_calibration_scene, ::testing::Values(0, 1));

}  // namespace
}  // namespace oxel::calibration
