/*
 * Checks projection_model against hand-computed values, inverse operations and numeric
 * derivatives. Random models and points come from generators with fixed seeds, and the points are
 * drawn in front of the device so that the depth clamp stays out of the way. The derivative tests
 * flatten a model into 19 numbers, nudge one of them, rebuild the model and compare the change
 * with the analytic column of the same index. The last cases intersect the rays of two devices,
 * and then plain rays whose midpoint is known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "oxel/calibration/projection_model.h"
#include "oxel/math/rotation.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::matrix3;
using calibration_test::seeded_random;
using calibration_test::synthetic_projector;
using calibration_test::vector2;
using calibration_test::vector3;
using math::math_test::is_near_matrix;
using math::math_test::is_near_vector;

// A model with every value away from its default.
projection_model random_model(seeded_random& random, bool distortion) {
  const vector2 k = distortion ? vector2(random.uniform(-0.2, 0.2), random.uniform(-0.05, 0.05)) : vector2(0.0, 0.0);
  return projection_model(random.uniform(0.8, 1.2), random.uniform(0.7, 2.0), random.uniform(-0.05, 0.05),
                          vector2(random.uniform(-0.1, 0.1), random.uniform(-0.1, 0.1)), k, random.rotation(),
                          vector3(random.uniform(-0.5, 0.5), random.uniform(-0.5, 0.5), random.uniform(3.0, 5.0)));
}

// A point in front of the model, near its optical axis.
vector3 point_in_front(const projection_model& model, seeded_random& random) {
  // Drawn in the device's own frame, where depth is simply z, then carried back to the world by x
  // = R^T (d - t). The transpose serves as the inverse only because R is a rotation here.
  const vector3 device(random.uniform(-0.6, 0.6), random.uniform(-0.6, 0.6), random.uniform(1.0, 3.0));
  return model.get_rotation().transpose_transform(device - model.get_translation());
}

// The 19 values in the order of the Jacobian's columns.
std::vector<double> parameters_of(const projection_model& m) {
  // Positions: 0 aspect ratio, 1 focal, 2 skew, 3 and 4 principal offset, 5 and 6 distortion, 7 to
  // 15 rotation entries, 16 to 18 translation. model_of and the literal indices in the tests below
  // depend on this order.
  std::vector<double> p = {m.get_aspect_ratio(), m.get_focal(), m.get_skew(), m.get_principal_offset()[0],
                           m.get_principal_offset()[1], m.get_distortion()[0], m.get_distortion()[1]};
  for (int k = 0; k < 9; ++k) p.push_back(m.get_rotation().data()[k]);
  for (int k = 0; k < 3; ++k) p.push_back(m.get_translation()[k]);
  return p;
}

// The inverse of parameters_of. The nine rotation entries are taken as they are, without making
// them orthonormal, so a test can shift a single entry.
projection_model model_of(const std::vector<double>& p) {
  matrix3 r;
  for (int k = 0; k < 9; ++k) r.data()[k] = p[7 + k];
  return projection_model(p[0], p[1], p[2], vector2(p[3], p[4]), vector2(p[5], p[6]), r, vector3(p[16], p[17], p[18]));
}

TEST(projection_model, default_model_projects_through_the_image_centre) {
  const projection_model model;
  EXPECT_THAT(model.project(vector3(0, 0, 1)), is_near_vector(vector2(0.5, 0.5), 0.0));
  EXPECT_THAT(model.project(vector3(0.5, 0, 1)), is_near_vector(vector2(1.0, 0.5), 0.0));
  EXPECT_THAT(model.get_center(), is_near_vector(vector3(0, 0, 0), 0.0));
  EXPECT_THAT(model.get_intrinsic_matrix(), is_near_matrix(matrix3(1, 0, 0.5, 0, 1, 0.5, 0, 0, 1), 0.0));
}

TEST(projection_model, depths_near_zero_are_clamped_with_their_sign) {
  const projection_model model;
  // (1e-10, 0) at depth 0 projects as if at depth +1e-8: x = 0.01.
  EXPECT_THAT(model.project(vector3(1e-10, 0, 0)), is_near_vector(vector2(0.51, 0.5), 1e-12));
  // Depth -1e-9 is clamped to -1e-8, which gives x = -0.01 about the centre at 0.5.
  EXPECT_THAT(model.project(vector3(1e-10, 0, -1e-9)), is_near_vector(vector2(0.49, 0.5), 1e-12));
  // Depth 2e-8 is beyond the clamp and is used as it is: 1e-10 / 2e-8 = 0.005.
  EXPECT_THAT(model.project(vector3(1e-10, 0, 2e-8)), is_near_vector(vector2(0.505, 0.5), 1e-12));
}

TEST(projection_model, unproject_at_the_device_depth_undoes_project) {
  seeded_random random(7);
  for (const bool distortion : {false, true}) {
    for (int i = 0; i < 20; ++i) {
      projection_model model = random_model(random, false);
      if (distortion) model.set_distortion(vector2(0.1, 0.01));
      const vector3 x = point_in_front(model, random);
      // unproject takes the depth along the device's z axis, not the distance from its centre.
      const double depth = (model.get_rotation().transform(x) + model.get_translation())[2];
      EXPECT_THAT(model.unproject(model.project(x), depth), is_near_vector(x, distortion ? 1e-6 : 1e-9))
          << "distortion " << distortion << ", case " << i;
    }
  }
}

TEST(projection_model, projection_matrix_decomposes_back_into_the_model) {
  seeded_random random(11);
  for (int i = 0; i < 10; ++i) {
    const projection_model source = random_model(random, true);
    const std::vector<double> expected = parameters_of(source);
    // Starting from all zeros means that each value compared below must have come out of the
    // matrix.
    projection_model decomposed = model_of(std::vector<double>(19, 0.0));
    // A 3x4 matrix is linear and cannot carry lens distortion, so the decomposition has to leave
    // these two values alone; the loop skips them and the last check compares them exactly.
    decomposed.set_distortion(vector2(0.3, -0.2));
    decomposed.from_projection_matrix(source.get_projection_matrix().to_matrix4() * 3.0);  // any scale
    const std::vector<double> found = parameters_of(decomposed);
    for (int k = 0; k < 19; ++k)
      if (k != 5 && k != 6) { EXPECT_NEAR(found[k], expected[k], 1e-10) << "case " << i << ", value " << k; }
    EXPECT_EQ(decomposed.get_distortion(), vector2(0.3, -0.2));
  }
}

TEST(projection_model, degenerate_projection_matrices_leave_the_model) {
  const projection_model source = synthetic_projector();
  // Read by rows, the second matrix is (1, 0, 0, 0) three times, so its left 3x3 block has rank
  // one and determines no rotation.
  for (const math::matrix<3, 4, double>& degenerate :
       {math::matrix<3, 4, double>::zero(), math::matrix<3, 4, double>(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)}) {
    projection_model model = source;
    model.from_projection_matrix(degenerate);  // rows 1 and 2 parallel, or all zero
    EXPECT_EQ(parameters_of(model), parameters_of(source));
  }
}

TEST(projection_model, rotation_penalty_is_zero_for_a_rotation_and_38_for_twice_the_identity) {
  // The size is wrong at first, so the size check below shows that the call resizes the gradient.
  dense_vector gradient(3);
  const projection_model rotated(1, 1, 0, vector2(0, 0), vector2(0, 0), math::rotation_axis_angle(0.7, vector3(0.6, 0, 0.8)),
                                 vector3(1, 2, 3));
  EXPECT_NEAR(rotated.rotation_penalty(gradient), 0.0, 1e-15);
  ASSERT_EQ(gradient.size(), 19u);
  for (int k = 0; k < 19; ++k) EXPECT_NEAR(gradient(k), 0.0, 1e-14) << k;

  const projection_model doubled(1, 1, 0, vector2(0, 0), vector2(0, 0), matrix3::diagonal(2, 2, 2), vector3());
  EXPECT_DOUBLE_EQ(doubled.rotation_penalty(gradient), 38.0);
}

TEST(projection_model, rotation_penalty_gradient_matches_central_differences) {
  seeded_random random(5);
  const std::vector<double> base = parameters_of(random_model(random, false));
  std::vector<double> start = base;
  // At a rotation the gradient is zero, as the previous test shows, and a comparison there would
  // say little; moving entries 7 to 15 gives it something to measure.
  for (int k = 7; k < 16; ++k) start[k] += random.uniform(-0.1, 0.1);  // off the rotations
  dense_vector gradient;
  model_of(start).rotation_penalty(gradient);
  for (int k = 0; k < 19; ++k) {
    std::vector<double> plus = start, minus = start;
    plus[k] += 1e-6;
    minus[k] -= 1e-6;
    dense_vector unused;
    // Central difference: (f(p + h) - f(p - h)) / 2h with h = 1e-6.
    const double numeric =
        (model_of(plus).rotation_penalty(unused) - model_of(minus).rotation_penalty(unused)) / 2e-6;
    EXPECT_NEAR(gradient(k), numeric, 1e-6) << k;
  }
}

TEST(projection_model, jacobians_match_central_differences) {
  seeded_random random(3);
  for (const bool distortion : {false, true}) {
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(testing::Message() << "distortion " << distortion << ", case " << i);
      const projection_model model = random_model(random, distortion);
      const vector3 x = point_in_front(model, random);
      math::matrix<2, 3, double> point_jacobian;
      dense_matrix model_jacobian(1, 1);
      // The last argument decides whether the two lens columns are filled in. The model's
      // distortion is zero whenever it is false, so the pixel must equal project's in both rounds.
      const vector2 q = model.project_with_jacobian(x, point_jacobian, model_jacobian, distortion);
      EXPECT_EQ(q, model.project(x));
      ASSERT_EQ(model_jacobian.rows(), 2u);
      ASSERT_EQ(model_jacobian.cols(), 19u);

      const std::vector<double> p = parameters_of(model);
      for (int k = 0; k < 19; ++k) {
        std::vector<double> plus = p, minus = p;
        plus[k] += 1e-6;
        minus[k] -= 1e-6;
        const vector2 numeric = (model_of(plus).project(x) - model_of(minus).project(x)) / 2e-6;
        const bool lens_column = k == 5 || k == 6;
        for (int row = 0; row < 2; ++row) {
          // The numeric derivative for the lens values is generally not zero even at zero
          // distortion, so with the flag off the expected column is 0 instead of the difference.
          const double expected = lens_column && !distortion ? 0.0 : numeric[row];
          EXPECT_NEAR(model_jacobian(row, k), expected, 1e-5) << "row " << row << ", value " << k;
        }
      }
      // The same differences for the point, nudged along the world axes while the model stays
      // fixed.
      for (int j = 0; j < 3; ++j) {
        vector3 plus = x, minus = x;
        plus[j] += 1e-6;
        minus[j] -= 1e-6;
        const vector2 numeric = (model.project(plus) - model.project(minus)) / 2e-6;
        for (int row = 0; row < 2; ++row) EXPECT_NEAR(point_jacobian(row, j), numeric[row], 1e-5) << row << ", " << j;
      }
    }
  }
}

TEST(projection_model, mean_reprojection_error_averages_distances) {
  const projection_model model;
  // An empty list gives 0 rather than a division by zero.
  EXPECT_EQ(model.mean_reprojection_error({}), 0.0);
  const std::vector<projection_model::correspondence> pairs = {{vector3(0, 0, 1), vector2(0.5, 0.5)},
                                                               {vector3(0, 0, 1), vector2(0.5, 0.8)}};
  // The distances are 0 and 0.3, so the mean is 0.15.
  EXPECT_NEAR(model.mean_reprojection_error(pairs), 0.15, 1e-15);
}

TEST(projection_model, triangulate_is_true_in_front_of_both_and_writes_the_midpoint_anyway) {
  const projection_model left(1, 1.1, 0, vector2(0, 0), vector2(0, 0), math::rotation_y(0.3), vector3(0.2, 0, 3));
  const projection_model right(1, 0.9, 0, vector2(0.01, 0), vector2(0, 0), math::rotation_y(-0.3), vector3(-0.2, 0, 3));
  for (const vector3& x : {vector3(0.1, 0.2, 0.3), vector3(-0.4, 0.1, 0.0)}) {
    vector3 found;
    EXPECT_TRUE(left.triangulate(right, left.project(x), right.project(x), found));
    EXPECT_THAT(found, is_near_vector(x, 1e-9));
  }
  // Beside and behind the right device, in front of the left one: the right
  // device's image of it is mirrored through its centre, so the lines still
  // meet at the point.
  const vector3 behind = right.get_center() + vector3(-0.5, 0.3, 0);
  // Confirms the setup before the call: the point must be behind the right device alone, or the
  // false result would not show what the test is about.
  ASSERT_LT((right.get_rotation().transform(behind) + right.get_translation())[2], 0.0);
  ASSERT_GT((left.get_rotation().transform(behind) + left.get_translation())[2], 0.0);
  // A start value far from the answer, so that the check after the call proves the midpoint is
  // written even when the result is false. Callers have to go by the return value, not by whether
  // the output changed.
  vector3 found(9, 9, 9);
  EXPECT_FALSE(left.triangulate(right, left.project(behind), right.project(behind), found));
  EXPECT_THAT(found, is_near_vector(behind, 1e-9));
}

TEST(projection_model, ray_midpoint_of_crossing_skew_and_parallel_rays) {
  vector3 midpoint;
  EXPECT_NEAR(ray_midpoint({vector3(0, 0, 0), vector3(1, 0, 0)}, {vector3(2, -1, 0), vector3(0, 1, 0)}, midpoint), 0.0,
              1e-15);
  EXPECT_THAT(midpoint, is_near_vector(vector3(2, 0, 0), 1e-15));
  // The first ray is the x axis, the second runs along y at z = 2. The closest points are (1, 0,
  // 0) and (1, 0, 2), so the gap is 2 and the midpoint lies at z = 1.
  EXPECT_NEAR(ray_midpoint({vector3(0, 0, 0), vector3(1, 0, 0)}, {vector3(1, 0, 2), vector3(0, 1, 0)}, midpoint), 2.0,
              1e-15);
  EXPECT_THAT(midpoint, is_near_vector(vector3(1, 0, 1), 1e-15));
  // Parallel: the first ray at its origin, the second at the foot of the perpendicular.
  EXPECT_NEAR(ray_midpoint({vector3(0, 0, 0), vector3(0, 0, 1)}, {vector3(2, 0, 5), vector3(0, 0, -2)}, midpoint), 2.0,
              1e-15);
  EXPECT_THAT(midpoint, is_near_vector(vector3(1, 0, 0), 1e-15));
}

}  // namespace
}  // namespace oxel::calibration
