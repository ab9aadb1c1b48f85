/*
 * These tests cover the matrix that ties the pixels of two devices together, and what can be
 * derived from it: their relative pose and their intrinsics. Pixels are stored per device under
 * point ids; collect_pairs must run first to match them, then estimate fills the matrix, and the
 * error and pose queries read both. Two known devices looking at the same points supply the truth.
 * Noise is added only where refinement is compared with the linear estimate.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "oxel/calibration/fundamental_matrix.h"
#include "oxel/math/svd3x3.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::matrix3;
using calibration_test::points_seen_by;
using calibration_test::seeded_random;
using calibration_test::synthetic_projector;
using calibration_test::vector2;
using calibration_test::vector3;
using matrix34 = math::matrix<3, 4, double>;

// A second device beside the synthetic projector, looking at the origin too.
projection_model second_device() {
  return projection_model(1.1, 0.9, 0.0, vector2(-0.03, 0.02), vector2(0.0, 0.0),
                          math::rotation_x(-0.1) * math::rotation_y(0.35), vector3(-0.3, 0.1, 4.5));
}

// Reads the prior off the intrinsic matrix, with the aspect ratio as the second focal entry over
// the first. The last test needs intrinsic_matrix_of to turn this back into the same matrix.
intrinsic_prior prior_of(const projection_model& device) {
  const matrix3 k = device.get_intrinsic_matrix();
  intrinsic_prior p;
  p.focal = k(0, 0);
  p.aspect_ratio = k(1, 1) / k(0, 0);
  p.skew = k(0, 1);
  p.principal_point = vector2(k(0, 2), k(1, 2));
  return p;
}

// A pair model of the two devices seeing `count` points, pixels moved by
// Gaussian noise of `sigma`.
fundamental_matrix pair_of(int count, double sigma, std::uint64_t seed) {
  seeded_random random(seed);
  const projection_model a = synthetic_projector(), b = second_device();
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  fundamental_matrix f;
  f.intrinsic_prior = {prior_of(a), prior_of(b)};
  // Both devices file a point under the same id, which is what lets collect_pairs match their
  // pixels.
  std::uint64_t id = 0;
  for (const vector3& x : points_seen_by(a, random, count)) {
    const vector2 pb = b.project(x);
    f.pixels_a[id] = a.project(x) + (sigma > 0.0 ? vector2(noise(engine), noise(engine)) : vector2(0.0, 0.0));
    f.pixels_b[id] = pb + (sigma > 0.0 ? vector2(noise(engine), noise(engine)) : vector2(0.0, 0.0));
    ++id;
  }
  return f;
}

// A fundamental matrix is defined only up to a factor; the tests use this to check that estimate
// scales its largest entry to 1 in magnitude.
double largest_entry(const matrix3& m) {
  double largest = 0.0;
  for (int k = 0; k < 9; ++k) largest = std::max(largest, std::fabs(m.data()[k]));
  return largest;
}

TEST(fundamental_matrix, eight_common_points_are_needed) {
  for (const int common : {7, 8}) {
    SCOPED_TRACE(common);
    fundamental_matrix f = pair_of(common, 0.0, 3);
    // With seven common points this gives a eight pixels, so counting one device's pixels instead
    // of the shared ids would wrongly accept the pair.
    f.pixels_a[1000] = vector2(0.5, 0.5);  // seen by a alone
    EXPECT_EQ(f.collect_pairs(), common >= 8);
    // The matched pairs are filled in even when there are too few and the call returns false.
    EXPECT_EQ(f.pairs_a.size(), static_cast<std::size_t>(common));
  }
  const fundamental_matrix empty;
  EXPECT_EQ(empty.mean_error(), DBL_MAX);
}

TEST(fundamental_matrix, exact_pairs_give_a_rank_two_matrix_they_satisfy) {
  fundamental_matrix f = pair_of(20, 0.0, 11);
  ASSERT_TRUE(f.collect_pairs());
  f.estimate();
  EXPECT_LT(f.mean_error(), 1e-9);
  EXPECT_NEAR(largest_entry(f.matrix), 1.0, 1e-15);
  math::svd3x3 d(f.matrix);
  d.decompose();
  d.sort();
  // After sorting, the smallest singular value comes last. It must vanish for rank two, while the
  // middle one must stay clearly above zero, or the rank would be one.
  EXPECT_LT(d.w[2], 1e-12);
  EXPECT_GT(d.w[1], 1e-3);
  EXPECT_LT(f.pair_error(f.pairs_a[0], f.pairs_b[0]), 1e-12);
  // A point off the epipolar line is as far from it as the error says.
  EXPECT_GT(f.pair_error(f.pairs_a[0] + vector2(0.0, 0.01), f.pairs_b[0]), 1e-3);
}

TEST(fundamental_matrix, refinement_uses_the_priors_and_is_not_worse_than_the_linear_estimate) {
  fundamental_matrix linear = pair_of(30, 1.0 / 1024.0, 5);
  ASSERT_TRUE(linear.collect_pairs());
  // Copied after the pairs were collected, so the two differ only in the priors and scale set
  // below, and the matrices can be compared exactly.
  fundamental_matrix other_priors = linear;
  other_priors.pose_prior[1].translation = vector3(1.0, 2.0, 3.0);
  other_priors.pose_prior[1].translation_variance = 0.1;
  other_priors.robust_scale = 0.5;
  linear.estimate();
  other_priors.estimate();
  EXPECT_EQ(linear.matrix, other_priors.matrix) << "without refinement priors and scale are not read";

  fundamental_matrix refined = linear;
  refined.refine = true;
  refined.estimate();
  EXPECT_NE(refined.matrix, linear.matrix) << "the refinement ran";
  // The one percent of slack asks only that refinement does not make the mean error noticeably
  // worse.
  EXPECT_LE(refined.mean_error(), linear.mean_error() * 1.01);
  EXPECT_NEAR(largest_entry(refined.matrix), 1.0, 1e-15);
}

TEST(fundamental_matrix, relative_pose_of_exact_pairs_is_the_true_pose) {
  fundamental_matrix f = pair_of(20, 0.0, 17);
  ASSERT_TRUE(f.collect_pairs());
  f.estimate();
  const projection_model a = synthetic_projector(), b = second_device();
  // b = R a + t for points in a's frame.
  const matrix3 r = b.get_rotation() * a.get_rotation().transpose();
  // From a = Ra x + ta and b = Rb x + tb follows b = Rb Ra^T (a - ta) + tb, hence t = tb - R ta.
  // Pixels alone cannot tell the distance between the devices, so t is compared at unit length.
  vector3 t = b.get_translation() - r.transform(a.get_translation());
  t = t / math::length(t);
  matrix34 pose;
  // An essential matrix allows four poses, two rotations each with either sign of t. The pairs are
  // needed to pick the one with the points in front of both devices.
  ASSERT_TRUE(f.relative_pose(a.get_intrinsic_matrix(), b.get_intrinsic_matrix(), pose));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(pose(i, j), r(i, j), 1e-9) << i << j;
    EXPECT_NEAR(pose(i, 3), t[i], 1e-9) << i;
  }
  // Without pairs no candidate puts a point in front of both devices.
  fundamental_matrix no_pairs = f;
  no_pairs.pairs_a.clear();
  no_pairs.pairs_b.clear();
  matrix34 untouched;
  EXPECT_FALSE(no_pairs.relative_pose(a.get_intrinsic_matrix(), b.get_intrinsic_matrix(), untouched));
  // A failed call leaves the caller's matrix as it was.
  EXPECT_EQ(untouched, matrix34());
}

TEST(intrinsics_from_fundamentals, held_priors_come_back_and_focals_are_positive) {
  fundamental_matrix f = pair_of(20, 0.0, 23);
  ASSERT_TRUE(f.collect_pairs());
  f.estimate();
  std::map<std::uint64_t, intrinsic_prior> priors{{4, prior_of(synthetic_projector())}, {9, prior_of(second_device())}};
  // A negative focal turns both focal entries negative, because the second is the focal times the
  // aspect ratio. Both must come back positive.
  priors[9].focal = -priors[9].focal;
  for (auto& [id, p] : priors) {
    // A variance of zero holds a value at its prior, so nothing is left to estimate in this first
    // call.
    p.aspect_ratio_variance = p.focal_variance = p.skew_variance = 0.0;
    p.principal_point_variance = vector2(0.0, 0.0);
  }
  const auto found = estimate_intrinsics_from_fundamentals(50, false, {{{4, 9}, f.matrix}}, priors);
  ASSERT_EQ(found.size(), 2u);
  const matrix3 k4 = intrinsic_matrix_of(priors[4]);
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(found.at(4).data()[k], k4.data()[k]);
  EXPECT_DOUBLE_EQ(found.at(9)(0, 0), second_device().get_focal()) << "the focal's absolute value";
  EXPECT_GT(found.at(9)(1, 1), 0.0);

  // Every value held but one focal, started 20 % off: it moves to the one
  // that makes K_a^T F K_b an essential matrix.
  std::map<std::uint64_t, intrinsic_prior> loose = priors;
  // Undoes the sign change made above, which the copy took over.
  loose[9].focal = second_device().get_focal();
  loose[4].focal *= 1.2;
  // The only value free to move. The aspect ratio is still held, so the second focal entry follows
  // the first.
  loose[4].focal_variance = 1.0;
  const auto moved = estimate_intrinsics_from_fundamentals(200, false, {{{4, 9}, f.matrix}}, loose);
  EXPECT_NEAR(moved.at(4)(0, 0), synthetic_projector().get_focal(), 1e-3);
  EXPECT_DOUBLE_EQ(moved.at(9)(0, 0), second_device().get_focal());
}

}  // namespace
}  // namespace oxel::calibration
