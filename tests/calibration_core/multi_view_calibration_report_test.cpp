/*
 * Checks the report that is built from a problem and a finished calibration run. A shared fixture
 * makes an exact problem with two given devices and a third that cannot be placed, and its run
 * step hands back the driver that the report reads next to the problem. One test moves an
 * observation before the run to create a known error; others change only the copy given to the
 * report, so that it differs from what the run worked on. The statistics function is checked by
 * itself on hand-made errors.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "oxel/calibration/multi_view_calibration_report.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::points_seen_by;
using calibration_test::seeded_random;
using calibration_test::synthetic_projector;
using calibration_test::vector2;
using calibration_test::vector3;

projection_model beside_device() {
  return projection_model(1.0, 0.9, 0.0, vector2(-0.03, 0.02), vector2(0.0, 0.0),
                          math::rotation_x(-0.1) * math::rotation_y(0.35), vector3(-0.3, 0.1, 4.5));
}

// Stores the exact projection of the point, with no noise, and replaces an entry already held for
// the same device and point.
void observe(bundle_adjustment_problem& problem, std::uint64_t device_id, const projection_model& device,
             std::uint64_t point_id, const vector3& point) {
  const vector2 q = device.project(point);
  problem.observations[device_id][point_id] = observation{q[0], q[1], 1e-6};
}

// Devices 1 and 2 given exactly and seeing 10 points; device 3 sees four
// of them and cannot be calibrated; point 500 is a reference nobody sees.
struct report_fixture {
  bundle_adjustment_problem problem;
  std::vector<vector3> truth;

  report_fixture() {
    seeded_random random(17);
    std::uint64_t id = 10;
    // Ids run from 10 in the order of the points, so truth[k] belongs to point 10 + k.
    for (const vector3& x : points_seen_by(synthetic_projector(), random, 10)) {
      observe(problem, 1, synthetic_projector(), id, x);
      observe(problem, 2, beside_device(), id, x);
      // Ids 10 to 13 pass this test. The point is shifted by 0.1 before projection, so device 3
      // does not simply repeat device 1's observations although it uses the same model.
      if (id < 14) observe(problem, 3, synthetic_projector(), id, x + vector3(0.1, 0.0, 0.0));
      truth.push_back(x);
      ++id;
    }
    problem.point_priors[10] = point_prior{truth[0] + vector3(0.0, 0.3, 0.4), vector3(1.0, 1.0, 1.0)};
    problem.point_priors[500] = point_prior{vector3(1.0, 2.0, 3.0), vector3(1.0, 1.0, 1.0)};
  }

  multi_view_calibration run() const {
    multi_view_calibration::settings s;
    // The tests compare results with truth and with the given devices directly, so the result has
    // to stay in their frame.
    s.align = false;
    multi_view_calibration driver(s);
    driver.run(problem, {{1, synthetic_projector()}, {2, beside_device()}});
    return driver;
  }
};

TEST(multi_view_calibration_report, lists_what_the_calibration_could_not_place) {
  const report_fixture f;
  const multi_view_calibration driver = f.run();
  const multi_view_calibration_report report(f.problem, driver, {{1, "Projector 1"}});
  EXPECT_EQ(report.get_device_names().at(1), "Projector 1");
  EXPECT_EQ(report.get_uncalibrated_devices(), (index_set{3}));
  EXPECT_EQ(report.get_reprojection_errors().count(3), 0u);
  for (const auto& [point, per_device] : report.get_ray_distances()) EXPECT_EQ(per_device.count(3), 0u);

  EXPECT_EQ(report.get_unreconstructed_reference_points(), (index_set{500}));
  // Point 10's prior is off by (0, 0.3, 0.4), and sqrt(0.09 + 0.16) = 0.5. Point 500 has no
  // reconstructed position to compare with, so it adds no error entry.
  ASSERT_EQ(report.get_reference_point_errors().size(), 1u);
  EXPECT_NEAR(report.get_reference_point_errors().at(10), 0.5, 1e-9);
  // Every observation of the calibrated devices was kept.
  EXPECT_TRUE(report.get_rejected_observations().empty());
}

TEST(multi_view_calibration_report, points_on_their_rays_have_no_error) {
  const report_fixture f;
  const multi_view_calibration_report report(f.problem, f.run(), {});
  // The size checks keep the loop from passing on an empty map. Two distances for each point also
  // means that device 3 adds none to points 10 to 13.
  ASSERT_EQ(report.get_ray_distances().size(), 10u);
  for (const auto& [point, per_device] : report.get_ray_distances()) {
    ASSERT_EQ(per_device.size(), 2u);
    for (const auto& [device, distance] : per_device) EXPECT_LT(distance, 1e-9) << point << " " << device;
  }
  for (const auto& [device, errors] : report.get_reprojection_errors())
    for (const auto& [point, error] : errors) EXPECT_LT(error, 1e-9);
}

TEST(multi_view_calibration_report, a_point_off_its_ray_has_its_distance) {
  report_fixture f;
  // Device 2's observation of point 12 moved: its ray misses the point.
  const vector3 x = f.truth[2];
  const vector3 off = x + vector3(0.05, 0.0, 0.0);
  // Overwrites the exact entry made by the fixture, so it has to come before run().
  observe(f.problem, 2, beside_device(), 12, off);
  const multi_view_calibration driver = f.run();
  const multi_view_calibration_report report(f.problem, driver, {});
  // The moved ray need not meet the other one, so the reconstructed position may differ from x.
  // The expected distance is therefore taken from what the driver found.
  const vector3 reconstructed = driver.get_points().at(12);
  const projection_model device = beside_device();
  const vector3 centre = device.get_center();
  vector3 direction = off - centre;
  math::normalize(direction);
  // For a unit direction d, the length of d x (p - c) is the distance of p from the line through
  // c. Without the normalizing above it would be scaled by the length of d.
  const double expected = math::length(math::cross(direction, reconstructed - centre));
  // Makes sure the case has a real miss; with a distance near zero the comparison below would
  // prove little.
  EXPECT_GT(expected, 1e-4);
  EXPECT_NEAR(report.get_ray_distances().at(12).at(2), expected, 1e-9);
}

TEST(multi_view_calibration_report, rejected_observations_are_those_the_run_dropped) {
  const report_fixture f;
  bundle_adjustment_problem given = f.problem;
  // Observations the driver never had: they count as rejected.
  given.observations[1][900] = observation{0.5, 0.5, 1.0};
  given.observations[1][901] = observation{0.4, 0.5, 1.0};
  const multi_view_calibration_report report(given, f.run(), {});
  // Only device 1 has an entry. Device 3 was not calibrated and is left out, although the given
  // problem holds four observations of it.
  EXPECT_EQ(report.get_rejected_observations().size(), 1u);
  EXPECT_EQ(report.get_rejected_observations().at(1), (index_set{900, 901}));
}

TEST(multi_view_calibration_report, a_calibrated_device_the_given_problem_lacks_has_nothing_rejected) {
  const report_fixture f;
  bundle_adjustment_problem given = f.problem;
  // Only the report's copy loses device 2; the run still gets the full problem and calibrates it.
  given.observations.erase(2);
  const multi_view_calibration driver = f.run();
  ASSERT_EQ(driver.get_devices().count(2), 1u);
  const multi_view_calibration_report report(given, driver, {});
  EXPECT_EQ(report.get_rejected_observations().count(2), 0u);
  // Its errors still come from what the calibration kept.
  EXPECT_EQ(report.get_reprojection_errors().at(2).size(), 10u);
}

TEST(multi_view_calibration_report, statistics_follow_the_errors) {
  // The keys are ids and the values are the errors. The mean is 2, so the squared deviations add
  // up to 1 + 0 + 1 = 2, not divided by the count.
  const error_statistics three = statistics_of({{4, 1.0}, {5, 2.0}, {9, 3.0}});
  EXPECT_EQ(three.count, 3);
  EXPECT_EQ(three.samples, 3.0);
  EXPECT_EQ(three.minimum, 1.0);
  EXPECT_EQ(three.maximum, 3.0);
  EXPECT_DOUBLE_EQ(three.mean, 2.0);
  EXPECT_DOUBLE_EQ(three.squared_deviations, 2.0);
  // The minimum and maximum do not start at zero.
  const error_statistics high = statistics_of({{1, 5.0}, {2, 4.0}});
  EXPECT_EQ(high.minimum, 4.0);
  EXPECT_EQ(high.maximum, 5.0);
  // With no errors the minimum and mean are plain zeros, not a leftover start value or the result
  // of dividing by zero.
  const error_statistics none = statistics_of({});
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.minimum, 0.0);
  EXPECT_EQ(none.mean, 0.0);
}

}  // namespace
}  // namespace oxel::calibration
