/*
 * Checks what the bundle adjusters share before any optimisation: taking in the inputs, making
 * focal lengths positive, the default priors and the progress report of an empty problem. A
 * minimal adjuster runs the base's steps and stops there, so its results can be compared exactly
 * with the inputs. The two real adjusters appear only in the last test, which runs both through
 * the same expectations.
 */
#include "oxel/calibration/bundle_adjustment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oxel/calibration/bundle_adjustment_ceres.h"
#include "oxel/calibration/bundle_adjustment_lbfgs.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::matrix3;
using calibration_test::vector2;
using calibration_test::vector3;

// The base's own work only: copies the inputs and turns focal signs round.
class copying_adjustment final : public bundle_adjustment {
 public:
  copying_adjustment() : bundle_adjustment(options{}) {}
  void solve(const bundle_adjustment_problem& problem, const device_map& devices, const point_map& points) override {
    copy_inputs(problem, devices, points);
    // Must follow the copy: it works on the adjuster's own devices, which copying afterwards would
    // overwrite with the unturned ones.
    normalize_focal_sign();
  }
  const bundle_adjustment_problem& problem() const { return problem_; }
};

TEST(bundle_adjustment, a_negative_focal_turns_the_device_half_round) {
  copying_adjustment adjuster;
  const projection_model flipped(1.1, -2.0, 0.05, vector2(0.01, 0.02), vector2(0.1, 0.0), matrix3(),
                                 vector3(1, 2, 3));
  // -0.0 < 0 is false, so a comparison passes this device by, where a test of the sign bit would
  // turn it.
  const projection_model zero(1.0, -0.0, 0.0, vector2(0, 0), vector2(0, 0), matrix3(), vector3(1, 2, 3));
  adjuster.solve({}, {{4, flipped}, {5, zero}}, {});
  const projection_model& turned = adjuster.devices().at(4);
  EXPECT_EQ(turned.get_focal(), 2.0);
  EXPECT_EQ(turned.get_rotation(), matrix3::diagonal(-1, -1, 1));
  // The half turn about the optical axis applies to the whole pose, so the translation turns with
  // the rotation: (1, 2, 3) becomes (-1, -2, 3) and the depth keeps its sign.
  EXPECT_EQ(turned.get_translation(), vector3(-1, -2, 3));
  EXPECT_EQ(turned.get_skew(), 0.05);
  EXPECT_EQ(turned.get_aspect_ratio(), 1.1);
  EXPECT_EQ(turned.get_distortion(), flipped.get_distortion());
  // Without skew the turned device projects every point where it did.
  const projection_model unskewed(1.1, -2.0, 0.0, vector2(0.01, 0.02), vector2(0.1, 0.0), matrix3(), vector3(1, 2, 3));
  copying_adjustment other;
  other.solve({}, {{4, unskewed}}, {});
  const vector3 point(0.3, -0.2, 2.0);
  // The point lies at (1.3, 1.8, 5) before the turn and (-1.3, -1.8, 5) after it; -2 * 1.3 / 5 and
  // 2 * -1.3 / 5 are both -0.52, so the two signs cancel.
  EXPECT_THAT(other.devices().at(4).project(point), math::math_test::is_near_vector(unskewed.project(point), 1e-12));
  // A focal of -0 is left alone.
  EXPECT_EQ(adjuster.devices().at(5).get_translation(), vector3(1, 2, 3));
}

TEST(bundle_adjustment, passing_its_own_maps_back_changes_nothing) {
  copying_adjustment adjuster;
  bundle_adjustment_problem problem;
  problem.observations[1][2] = observation{0.25, 0.75, 0.5};
  problem.distance_constraints[{2, 3}] = distance_constraint{1.5, 0.1};
  const projection_model device(1.0, 1.5, 0.0, vector2(0.01, 0.0), vector2(0, 0), math::rotation_y(0.3),
                                vector3(0, 0, 4));
  adjuster.solve(problem, {{1, device}}, {{2, vector3(1, 2, 3)}, {3, vector3(0, 0, 0)}});
  // problem() refers to the very member that copy_inputs fills, so clearing that member before
  // reading the argument would lose the input.
  adjuster.solve(adjuster.problem(), adjuster.devices(), adjuster.points());
  EXPECT_EQ(adjuster.problem().observations.at(1).at(2).x, 0.25);
  EXPECT_EQ(adjuster.problem().distance_constraints.at({2, 3}).distance, 1.5);
  EXPECT_EQ(adjuster.devices().at(1).get_rotation(), device.get_rotation());
  EXPECT_EQ(adjuster.points().at(2), vector3(1, 2, 3));
  EXPECT_EQ(adjuster.points().size(), 2u);
}

TEST(bundle_adjustment, priors_start_unconstrained) {
  const intrinsic_prior intrinsics;
  EXPECT_EQ(intrinsics.focal, 1.0);
  EXPECT_EQ(intrinsics.principal_point, vector2(0.5, 0.5));
  // This decimal rounds to 2^1022, the same double as the hexadecimal literal below. It is finite,
  // and so is its reciprocal, which gives such a prior practically no weight.
  EXPECT_EQ(intrinsics.k2_variance, 4.49423283715579e307);
  const pose_prior pose;
  EXPECT_EQ(pose.rotation, matrix3());
  EXPECT_EQ(pose.position_variance, 0x1p1022);
}

// Both adjusters on an empty problem.
TEST(bundle_adjustment, solving_nothing_reports_completion) {
  for (const bool ceres : {false, true}) {
    SCOPED_TRACE(ceres ? "least squares" : "L-BFGS");
    std::vector<double> reports;
    bundle_adjustment::options options;
    options.progress = [&](double p) { reports.push_back(p); };
    if (ceres) {
      bundle_adjustment_ceres adjuster(options);
      adjuster.solve({}, {}, {});
      EXPECT_TRUE(adjuster.devices().empty());
      EXPECT_TRUE(adjuster.points().empty());
    } else {
      bundle_adjustment_lbfgs adjuster(options);
      adjuster.solve({}, {}, {});
      EXPECT_TRUE(adjuster.devices().empty());
      EXPECT_TRUE(adjuster.points().empty());
    }
    // Exactly one report is expected: an adjuster that returns early without reporting fails, as
    // does one that reports 1.0 twice.
    EXPECT_EQ(reports, std::vector<double>{1.0});
  }
}

}  // namespace
}  // namespace oxel::calibration
