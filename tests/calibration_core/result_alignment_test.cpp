/*
 * Builds a small reconstruction whose true geometry is known, hands it to align_result with
 * different priors, and checks where the points and the device end up. align_result changes the
 * device and point maps in place, so a test that compares projections keeps an untouched copy of
 * the scene. Moving points and devices by one common similarity leaves the projections as they
 * were, which is why position checks are paired with a projection check in two of the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "oxel/calibration/result_alignment.h"
#include "oxel/math/rotation.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::matrix3;
using calibration_test::matrix4;
using calibration_test::synthetic_projector;
using calibration_test::vector2;
using calibration_test::vector3;

// A reconstruction in a frame of its own: the true points moved by a
// similarity (scale 0.4), one device seeing them as the true one did.
struct scene {
  bundle_adjustment::point_map truth;
  bundle_adjustment::point_map points;
  bundle_adjustment::device_map devices;
};

scene reconstructed() {
  const matrix4 similarity(math::rotation_z(0.7) * math::rotation_x(-0.3) * 0.4, vector3(2.0, -1.0, 0.5));
  const matrix4 back = similarity.inverse();
  scene s;
  const vector3 xs[] = {{0, 0, 0}, {0.5, 0.2, -0.3}, {-0.4, 0.6, 0.1}, {0.3, -0.5, 0.4}, {-0.2, -0.3, -0.6}};
  for (std::uint64_t id = 0; id < 5; ++id) {
    s.truth[id] = xs[id];
    s.points[id] = similarity.transform_point(xs[id]);
  }
  // The device of the reconstruction sees the moved points where the true one saw the true points.
  projection_model device = synthetic_projector();
  // back undoes the move before the true projection applies: point 0 lies at (2, -1, 0.5) here,
  // goes back to (0, 0, 0) and projects as it did in truth.
  device.from_projection_matrix(device.get_projection_matrix() * back);
  s.devices[7] = device;
  return s;
}

// Largest shift of any point's projection in device 7. Both scenes must hold that device, and
// after must hold each point id of before; without points the result is 0.
double worst_projection_change(const scene& before, const scene& after) {
  double worst = 0.0;
  for (const auto& [id, p] : before.points)
    worst = std::max(worst, math::length(before.devices.at(7).project(p) - after.devices.at(7).project(after.points.at(id))));
  return worst;
}

TEST(result_alignment, known_points_bring_the_reconstruction_onto_them) {
  const scene start = reconstructed();
  scene s = start;
  bundle_adjustment_problem problem;
  // Three points not on one line settle rotation, scale and translation. Points 3 and 4 get no
  // prior, so the loop over all five shows that the whole cloud follows.
  for (std::uint64_t id = 0; id < 3; ++id) problem.point_priors[id].position = s.truth[id];
  align_result(problem, s.devices, s.points);
  for (const auto& [id, p] : s.points) EXPECT_LT(math::length(p - s.truth[id]), 1e-9) << id;
  EXPECT_LT(math::length(s.devices[7].get_center() - synthetic_projector().get_center()), 1e-9);
  EXPECT_LT(worst_projection_change(start, s), 1e-9);
}

TEST(result_alignment, a_centroid_prior_alone_moves_the_mean_of_the_points) {
  scene s = reconstructed();
  bundle_adjustment_problem problem;
  // The prior sits under a reserved id and constrains the mean, not a point of the cloud.
  problem.point_priors[centroid_point_id].position = vector3(3.0, 4.0, 5.0);
  align_result(problem, s.devices, s.points);
  vector3 mean{0.0, 0.0, 0.0};
  for (const auto& [id, p] : s.points) mean += p;
  EXPECT_LT(math::length(mean / 5.0 - vector3(3.0, 4.0, 5.0)), 1e-9);
}

TEST(result_alignment, device_positions_count_below_the_unset_variance) {
  struct row {
    double variance;
    bool used;
  };
  // 0x1p1022 stands for an unset variance, so that position must be ignored, while 0.0 counts as a
  // known position.
  for (const row r : {row{0x1p1022, false}, row{0.0, true}, row{2.0, true}}) {
    SCOPED_TRACE(r.variance);
    scene s = reconstructed();
    bundle_adjustment_problem problem;
    problem.pose_priors[7].position = vector3(1.0, 1.0, 1.0);
    problem.pose_priors[7].position_variance = r.variance;
    align_result(problem, s.devices, s.points);
    // One known position: the device lands on it (a translation only).
    EXPECT_EQ(math::length(s.devices[7].get_center() - vector3(1.0, 1.0, 1.0)) < 1e-9, r.used);
  }
}

TEST(result_alignment, without_references_the_cloud_is_normalised) {
  const scene start = reconstructed();
  scene s = start;
  align_result(bundle_adjustment_problem{}, s.devices, s.points);
  // The bounds start inverted, so the first point replaces both.
  vector3 low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
  for (const auto& [id, p] : s.points)
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], p[k]);
      high[k] = std::max(high[k], p[k]);
    }
  EXPECT_LT(math::length((low + high) * 0.5), 1e-9) << "centred";
  EXPECT_NEAR(math::length((high - low) * 0.5), 10.0, 1e-9) << "half-diagonal 10";
  EXPECT_LT(worst_projection_change(start, s), 1e-9);

  bundle_adjustment::point_map one{{4, vector3(1.0, 2.0, 3.0)}};
  bundle_adjustment::device_map none;
  // A single point has no extent to scale by, and the device map may be empty.
  align_result(bundle_adjustment_problem{}, none, one);
  EXPECT_LT(math::length(one[4]), 1e-12) << "a single point moves to the origin";
  EXPECT_EQ(normalization_transform({}), matrix4::identity());
}

}  // namespace
}  // namespace oxel::calibration
