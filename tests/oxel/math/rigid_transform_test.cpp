/*
 * Tests the nearest proper rotation to a 3x3 matrix and the fitting of a rotation and translation
 * that carry one point list onto another. The usual pattern moves source points by a known
 * transform, fits it from the two lists and expects the same transform back. Small and flat point
 * sets get tests of their own, because they do not determine the rotation as fully as points
 * spread through space. Refused input must leave the outputs as they were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "oxel/math/nearest_rotation.h"
#include "oxel/math/rigid_transform.h"
#include "tests/oxel/math/math_test_support.h"

namespace oxel::math {
namespace {

using math_test::is_near_matrix;
using math_test::is_near_vector;
using math_test::is_rotation;
using m3 = matrix<3, 3, double>;
using m4 = matrix<4, 4, double>;
using v3 = vector<3, double>;
using points = std::vector<v3>;

// Rotates first and then translates, which is the convention the fitted rotation and translation
// are checked against. Point i of the result belongs to point i of the source.
points transformed(const points& source, const m3& r, const v3& t) {
  points result;
  for (const v3& p : source) result.push_back(r.transform(p) + t);
  return result;
}

points random_points(math_test::seeded_random& random, int count, double extent) {
  points result;
  for (int i = 0; i < count; ++i) result.push_back(random.point(extent));
  return result;
}

TEST(math_nearest_rotation, a_rotation_is_its_own_nearest) {
  math_test::seeded_random random(31);
  for (int trial = 0; trial < 100; ++trial) {
    const m3 r = random.rotation();
    EXPECT_THAT(nearest_rotation(r), is_near_matrix(r, 1e-9));
  }
}

TEST(math_nearest_rotation, strips_a_symmetric_stretch) {
  math_test::seeded_random random(32);
  for (int trial = 0; trial < 100; ++trial) {
    const m3 r = random.rotation();
    const m3 q = random.rotation();
    // q * diagonal * q^T is symmetric with positive eigenvalues, here between 0.5 and 3. The split
    // of r * stretch into a rotation and such a stretch is unique, so r is the one right answer.
    const m3 stretch = q * m3::diagonal(random.uniform(0.5, 3), random.uniform(0.5, 3), random.uniform(0.5, 3)) * q.transpose();
    EXPECT_THAT(nearest_rotation(r * stretch), is_near_matrix(r, 1e-9));
  }
}

TEST(math_nearest_rotation, reflections_become_proper_rotations) {
  // The determinant is -1, so the closest orthogonal matrix is the reflection itself and may not
  // be returned. All three stretches are equal, which leaves several equally near rotations, so
  // only the properties of a rotation are checked.
  EXPECT_THAT(nearest_rotation(m3::diagonal(1, 1, -1)), is_rotation(1e-12));
  math_test::seeded_random random(33);
  for (int trial = 0; trial < 50; ++trial) {
    const m3 reflection = random.rotation() * m3::diagonal(1, -1, 1) * random.rotation();
    EXPECT_THAT(nearest_rotation(reflection), is_rotation(1e-9));
  }
}

TEST(math_nearest_rotation, zero_matrix_gives_the_identity) {
  // A zero matrix favours no rotation; the identity is the fixed answer.
  EXPECT_EQ(nearest_rotation(m3::zero()), m3());
}

TEST(math_rigid_transform, recovers_a_known_transform) {
  math_test::seeded_random random(41);
  // The list runs from the smallest set that fixes a rotation, three points off a line, to
  // thousands of points.
  for (int count : {3, 4, 10, 1000, 2500}) {
    const m3 r = random.rotation();
    const v3 t = random.point(100.0);
    const points source = random_points(random, count, 10.0);
    m3 rotation;
    v3 translation;
    // The assertion stops the test on a refusal, since the outputs would then hold no fitted
    // values to compare.
    ASSERT_TRUE(find_rigid_transform(rotation, translation, source, transformed(source, r, t)));
    EXPECT_THAT(rotation, is_near_matrix(r, 1e-9)) << count << " points";
    EXPECT_THAT(translation, is_near_vector(t, 1e-9)) << count << " points";
  }
}

TEST(math_rigid_transform, one_pair_gives_a_pure_translation) {
  // Starting from zero shows that the identity is really written. The translation is target minus
  // source: -4 - 1 = -5, 0 - 2 = -2 and 9 - 3 = 6.
  m3 rotation = m3::zero();
  v3 translation;
  ASSERT_TRUE(find_rigid_transform(rotation, translation, points{v3(1, 2, 3)}, points{v3(-4, 0, 9)}));
  EXPECT_EQ(rotation, m3());
  EXPECT_EQ(translation, v3(-5, -2, 6));
}

TEST(math_rigid_transform, two_pairs_are_matched_exactly_by_a_proper_rotation) {
  math_test::seeded_random random(42);
  for (int trial = 0; trial < 50; ++trial) {
    const points source = random_points(random, 2, 5.0);
    const points target = transformed(source, random.rotation(), random.point(10.0));
    m3 rotation;
    v3 translation;
    ASSERT_TRUE(find_rigid_transform(rotation, translation, source, target));
    // Two points leave the turn about their connecting line open, so the rotation used to make the
    // targets cannot be expected back. The test asks only for a proper rotation that maps both
    // points.
    EXPECT_THAT(rotation, is_rotation(1e-9));
    for (int i = 0; i < 2; ++i)
      EXPECT_THAT(rotation.transform(source[i]) + translation, is_near_vector(target[i], 1e-9));
  }
}

TEST(math_rigid_transform, two_pairs_take_the_rotation_about_the_axis_of_both_segments) {
  // Turning the segment about an axis perpendicular to it is the smallest rotation.
  const points source{v3(0, 0, 0), v3(1, 0, 0)};
  // The segment lies along x, so an extra turn about x before r would move its ends to the same
  // places. Expecting r itself requires the fit to add no such twist.
  const m3 r = rotation_z(0.9);
  m3 rotation;
  v3 translation;
  ASSERT_TRUE(find_rigid_transform(rotation, translation, source, transformed(source, r, v3(1, 2, 3))));
  EXPECT_THAT(rotation, is_near_matrix(r, 1e-9));
}

TEST(math_rigid_transform, three_points_use_their_normals) {
  // Three points are always coplanar: the centred covariance is singular.
  const points source{v3(0, 0, 0), v3(2, 0, 0), v3(0, 1, 0)};
  // The edges (2, 0, 0) and (0, 1, 0) have the normal (0, 0, 2), which supplies the third
  // direction that the points themselves lack.
  const m3 r = rotation_x(0.5) * rotation_y(-1.2);
  m3 rotation;
  v3 translation;
  ASSERT_TRUE(find_rigid_transform(rotation, translation, source, transformed(source, r, v3(0, 0, 4))));
  EXPECT_THAT(rotation, is_near_matrix(r, 1e-9));
  EXPECT_THAT(translation, is_near_vector(v3(0, 0, 4), 1e-9));
}

TEST(math_rigid_transform, many_coplanar_points_are_fitted) {
  math_test::seeded_random random(43);
  points source;
  // With every z at 0, a mirror image through the plane would fit the points just as well, so the
  // comparison with r also rules out a reflection.
  for (int i = 0; i < 20; ++i) source.push_back(v3(random.uniform(-5, 5), random.uniform(-5, 5), 0.0));
  const m3 r = random.rotation();
  m3 rotation;
  v3 translation;
  ASSERT_TRUE(find_rigid_transform(rotation, translation, source, transformed(source, r, v3(1, 1, 1))));
  EXPECT_THAT(rotation, is_near_matrix(r, 1e-9));
}

TEST(math_rigid_transform, refuses_empty_or_mismatched_lists_and_leaves_outputs) {
  // These values form no rotation and match no default, so any write to the outputs would show.
  const m3 sentinel_rotation(1, 2, 3, 4, 5, 6, 7, 8, 9);
  const v3 sentinel_translation(7, 7, 7);
  const points three{v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)};
  const points two{v3(0, 0, 0), v3(1, 0, 0)};
  // The pairs cover two empty lists, a source that is too long and a target that is too long.
  for (const auto& [source, target] : {std::pair{points{}, points{}}, std::pair{three, two}, std::pair{two, three}}) {
    m3 rotation = sentinel_rotation;
    v3 translation = sentinel_translation;
    EXPECT_FALSE(find_rigid_transform(rotation, translation, source, target));
    EXPECT_EQ(rotation, sentinel_rotation);
    EXPECT_EQ(translation, sentinel_translation);
  }
}

TEST(math_rigid_transform, matrix_form) {
  const points source{v3(0, 0, 0), v3(1, 0, 0), v3(0, 1, 0)};
  m4 transform = m4::zero();
  ASSERT_TRUE(rigid_transform_matrix(transform, source, source));
  EXPECT_THAT(transform, is_near_matrix(m4(), 1e-12));

  const m3 r = rotation_y(0.25);
  // The matrix still holds the identity from the first fit, so this call must overwrite both its
  // block and its last column.
  ASSERT_TRUE(rigid_transform_matrix(transform, source, transformed(source, r, v3(3, 2, 1))));
  EXPECT_THAT(transform, is_near_matrix(m4(r, v3(3, 2, 1)), 1e-9));

  // A refused fit must leave the 4x4 output alone, just as it leaves the separate rotation and
  // translation.
  m4 untouched = m4::scaling(2, 2, 2);
  EXPECT_FALSE(rigid_transform_matrix(untouched, source, points{}));
  EXPECT_EQ(untouched, m4::scaling(2, 2, 2));
}

}  // namespace
}  // namespace oxel::math
