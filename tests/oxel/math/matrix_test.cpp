/*
 * Checks the fixed-size matrix type and the rotation builders on inputs small enough to verify by
 * hand. Many tests start from a matrix filled with 0, 1, 2, ..., so a wrong row, column or offset
 * shows up as a wrong number. Results built from small integers are compared exactly, while those
 * that pass through sines, cosines or random poses use the tolerance matchers. The tests share no
 * state, and the random ones seed their own generator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oxel/math/matrix.h"
#include "oxel/math/rotation.h"
#include "tests/oxel/math/math_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::math {
namespace {

using math_test::is_near_matrix;
using math_test::is_near_vector;
using math_test::is_rotation;
using m3 = matrix<3, 3, double>;
using m34 = matrix<3, 4, double>;
using m4 = matrix<4, 4, double>;
using v3 = vector<3, double>;
using v4 = vector<4, double>;
using v2 = vector<2, double>;

using oxel::math::math_test::nan;

// 0, 1, 2, ... row by row.
template <typename M>
M counting() {
  // The default constructor leaves the identity behind, so the loop has to write all rows *
  // columns elements through the flat storage.
  M m;
  for (int i = 0; i < M::rows * M::columns; ++i) m.data()[i] = i;
  return m;
}

TEST(math_matrix, elements_are_stored_row_major) {
  // With four columns, element (1, 2) is number 1 * 4 + 2 = 6 and (2, 0) is 2 * 4 + 0 = 8.
  // Column-major storage would give 7 and 2 instead.
  const m34 m = counting<m34>();
  EXPECT_EQ(m(1, 2), 6.0);
  EXPECT_EQ(m(2, 0), 8.0);
}

TEST(math_matrix, default_construction_is_the_identity_or_identity_and_zero_column) {
  EXPECT_EQ(m3(), m3(1, 0, 0, 0, 1, 0, 0, 0, 1));
  EXPECT_EQ(m34(), m34(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0));
  EXPECT_EQ(m4(), m4::diagonal(1, 1, 1, 1));
  // Starting from a matrix with a filled last column shows that set_identity clears the
  // translation too, not just the 3x3 block.
  m34 m = counting<m34>();
  m.set_identity();
  EXPECT_EQ(m, m34());
}

TEST(math_matrix, named_constructions) {
  EXPECT_EQ(m4::scaling(2, 3, 4), m4::diagonal(2, 3, 4, 1));
  EXPECT_EQ(m3::diagonal(-1, -1, 1), m3(-1, 0, 0, 0, -1, 0, 0, 0, 1));
  EXPECT_EQ(m34::translation(5, 6, 7), m34(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7));
  EXPECT_EQ(m4::translation(5, 6, 7).transform_point(v3(1, 1, 1)), v3(6, 7, 8));
  const m3 r = counting<m3>();
  EXPECT_EQ(m4(r, v3(9, 10, 11)), m4(0, 1, 2, 9, 3, 4, 5, 10, 6, 7, 8, 11, 0, 0, 0, 1));
  EXPECT_EQ(m34(r, v3(9, 10, 11)), m34(0, 1, 2, 9, 3, 4, 5, 10, 6, 7, 8, 11));
  EXPECT_EQ(m4::from_3x4(counting<m34>(), v4(-1, -2, -3, -4)),
            m4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -2, -3, -4));
  EXPECT_EQ(counting<m34>().to_matrix4(), m4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 1));
}

TEST(math_matrix, products_of_mixed_shapes) {
  const matrix<2, 3, double> a(1, 2, 3, 4, 5, 6);
  const matrix<3, 2, double> b(7, 8, 9, 10, 11, 12);
  // The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58.
  EXPECT_EQ(a * b, (matrix<2, 2, double>(58, 64, 139, 154)));
  EXPECT_EQ(b.transpose(), (matrix<2, 3, double>(7, 9, 11, 8, 10, 12)));
  // A 3x4 pose times a 4x4 transform equals the top rows of the 4x4 product.
  const m34 pose(counting<m3>(), v3(1, 2, 3));
  // A pose acts as if it had a fourth row 0 0 0 1, so the translation of t is turned by the pose
  // block and then added to the pose translation.
  const m4 t = rotation4_y(0.3) * m4::translation(4, 5, 6);
  EXPECT_THAT(pose * t, is_near_matrix((pose.to_matrix4() * t).get_block3x4(0, 0), 1e-12));
  EXPECT_THAT(counting<m3>() * pose, is_near_matrix((m4(counting<m3>(), v3()) * pose.to_matrix4()).get_block3x4(0, 0), 1e-12));
}

TEST(math_matrix, pose_times_rotation_turns_the_block_and_keeps_the_translation) {
  const m34 pose(counting<m3>(), v3(7, -8, 9));
  EXPECT_EQ(pose * m3(), pose);
  // diag(-1, 1, -1) negates columns 0 and 2 of the block.
  EXPECT_EQ(pose * m3::diagonal(-1, 1, -1), m34(-0, 1, -2, 7, -3, 4, -5, -8, -6, 7, -8, 9));
  // The reference result embeds r in a 4x4 matrix with zero translation, so the pose's last column
  // must come through unchanged.
  const m3 r = rotation_z(0.9) * rotation_x(-0.2);
  EXPECT_THAT(pose * r, is_near_matrix((pose.to_matrix4() * m4(r, v3())).get_block3x4(0, 0), 1e-12));
}

TEST(math_matrix, in_place_product_is_this_times_other) {
  const m4 a = rotation4_x(0.7) * m4::translation(1, 2, 3), b = rotation4_z(-0.4);
  // The product is taken on a copy because a is needed again for the comparison. Rotation and
  // translation do not commute, so computing b * a in place would be noticed.
  m4 c = a;
  c *= b;
  EXPECT_EQ(c, a * b);
}

TEST(math_matrix, transform_transpose_transform_and_row_vector_product_agree) {
  const matrix<2, 3, double> m(1, 2, 3, 4, 5, 6);
  // Row by row this is 1 - 3 = -2 and 4 - 6 = -2. The transposed form on the next line combines
  // the rows instead: 1 - 4, 2 - 5 and 3 - 6 are all -3.
  EXPECT_EQ(m.transform(v3(1, 0, -1)), v2(-2, -2));
  EXPECT_EQ(m.transpose_transform(v2(1, -1)), v3(-3, -3, -3));
  EXPECT_EQ(v2(1, -1) * m, m.transpose().transform(v2(1, -1)));
}

TEST(math_matrix, scalar_products_and_sums) {
  const m3 m = counting<m3>();
  EXPECT_EQ(2.0 * m, m + m);
  EXPECT_EQ(2 * m, m * 2.0);
  EXPECT_EQ(m - m, m3::zero());
  EXPECT_EQ(-m + m, m3::zero());
}

TEST(math_matrix, division_guards_zero_and_nan_divisors) {
  m4 m = counting<m4>();
  // Dividing by zero yields the zero matrix, not infinities, in both the in-place and the binary
  // form. The two forms differ for NaN: the binary one returns zero, the in-place one lets NaN
  // through.
  m /= 0.0;
  EXPECT_EQ(m, m4::zero());
  m4 halves = counting<m4>();
  halves /= 2.0;
  EXPECT_EQ(halves, counting<m4>() * 0.5);
  EXPECT_EQ(halves(3, 3), 7.5);
  EXPECT_EQ(counting<m4>() / nan, m4::zero());
  EXPECT_EQ(counting<m4>() / 0.0, m4::zero());
  m4 divided_in_place = counting<m4>();
  divided_in_place /= nan;  // the in-place form divides by NaN
  EXPECT_TRUE(std::isnan(divided_in_place(1, 1)));
}

TEST(math_matrix, rows_columns_and_blocks) {
  // Element (r, c) holds 4r + c, so each expected list can be read off from its starting element.
  // The three-element column getter stops before the last row, which is why 15 is absent from
  // column 3.
  const m4 m = counting<m4>();
  EXPECT_EQ(m.get_row(2), v4(8, 9, 10, 11));
  EXPECT_EQ(m.get_column(1), v4(1, 5, 9, 13));
  EXPECT_EQ(m.get_column3(3), v3(3, 7, 11));
  EXPECT_EQ(matrix_get_translation(m), v3(3, 7, 11));
  EXPECT_EQ(counting<m34>().get_column3(2), v3(2, 6, 10));
  EXPECT_EQ(m.get_block3x4(0, 0), counting<m34>());
  EXPECT_EQ(m.get_block3x4(1, 0), m34(4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  EXPECT_EQ(m.get_sub_matrix3(1, 1), m3(5, 6, 7, 9, 10, 11, 13, 14, 15));
  EXPECT_EQ(m.to_column_major(), m.transpose());
}

TEST(math_matrix, block_offsets_past_the_end_are_reported_not_read) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  // Three rows starting at row 2 would need row 4, and three columns starting at column 2 would
  // need column 4. Each refused call returns a default matrix and logs one assertion, giving the
  // count of 2.
  EXPECT_EQ(counting<m4>().get_block3x4(2, 0), m34());
  EXPECT_EQ(counting<m4>().get_sub_matrix3(0, 2), m3());
  EXPECT_EQ(log.count(ERROR, "OXEL_ASSERT"), 2);
}

TEST(math_matrix, transform_point_divides_by_w) {
  const m4 projective(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0);  // w' = z
  // Here w' = 2, so (2, 4, 2) becomes (1, 2, 1). With z = 0 the division is not guarded as it is
  // for matrix / scalar: 1 / 0 gives infinity and 0 / 0 gives NaN.
  EXPECT_EQ(projective.transform_point(v3(2, 4, 2)), v3(1, 2, 1));
  const v3 at_infinity = projective.transform_point(v3(1, 0, 0));
  EXPECT_TRUE(std::isinf(at_infinity[0]));
  EXPECT_TRUE(std::isnan(at_infinity[1]));
}

TEST(math_matrix, pose_transforms_points_and_vectors) {
  const m34 pose(rotation_z(M_PI / 2), v3(10, 0, 0));
  // The cosine of M_PI / 2 is not exactly zero in floating point, hence the tolerance. Only the
  // point picks up the translation of 10; the vector is just turned.
  EXPECT_THAT(pose.transform_point(v3(1, 0, 0)), is_near_vector(v3(10, 1, 0), 1e-15));
  EXPECT_THAT(pose.transform_vector(v3(1, 0, 0)), is_near_vector(v3(0, 1, 0), 1e-15));
}

TEST(math_matrix, transform_homogeneous_divides_by_the_third_row) {
  EXPECT_EQ(m3().transform_homogeneous(vector<2, double>(3.5, -2)), (vector<2, double>(3.5, -2)));
  // For (1, 3) the rows give 2 + 1 = 3, 6 + 1 = 7 and a divisor of 2, hence (1.5, 3.5).
  const m3 h(2, 0, 1, 0, 2, 1, 0, 0, 2);
  EXPECT_EQ(h.transform_homogeneous(vector<2, double>(1, 3)), (vector<2, double>(1.5, 3.5)));
}

TEST(math_matrix, cofactors_and_determinant) {
  m3 c;
  EXPECT_EQ(m3().cofactors(c), 1.0);
  EXPECT_EQ(c, m3());
  // One call fills c and returns the determinant, 2 * 3 * 4 = 24. The diagonal cofactors are the
  // products of the other two entries: 12, 8 and 6.
  EXPECT_EQ(m3::diagonal(2, 3, 4).cofactors(c), 24.0);
  EXPECT_EQ(c, m3::diagonal(12, 8, 6));
  const m3 m(2, -1, 0, 1, 3, 2, 0, 1, 4);
  EXPECT_DOUBLE_EQ(m.cofactors(c), m.determinant());
  EXPECT_DOUBLE_EQ(m.determinant(), 2 * (12 - 2) + 1 * (4 - 0));
}

TEST(math_matrix, two_by_two_inverse) {
  // The determinant is 1 * 4 - 2 * 2 = 0, and a singular matrix inverts to zero instead of to
  // infinities.
  EXPECT_EQ((matrix<2, 2, double>(1, 2, 2, 4)).inverse(), (matrix<2, 2, double>::zero()));
  EXPECT_EQ((matrix<2, 2, double>(2, 0, 0, 4)).inverse(), (matrix<2, 2, double>(0.5, 0, 0, 0.25)));
  const matrix<2, 2, double> m(3, 1, 4, 2);
  EXPECT_THAT(m * m.inverse(), is_near_matrix((matrix<2, 2, double>()), 1e-15));
}

TEST(math_matrix, axis_rotations_match_their_rows) {
  const double a = 0.3, c = std::cos(a), s = std::sin(a);
  EXPECT_EQ(rotation_x(a), m3(1, 0, 0, 0, c, -s, 0, s, c));
  EXPECT_EQ(rotation_y(a), m3(c, 0, s, 0, 1, 0, -s, 0, c));
  EXPECT_EQ(rotation_z(a), m3(c, -s, 0, s, c, 0, 0, 0, 1));
  EXPECT_EQ(rotation4_x(a).get_sub_matrix3(0, 0), rotation_x(a));
  EXPECT_EQ(rotation4_y(a).get_sub_matrix3(0, 0), rotation_y(a));
  EXPECT_EQ(rotation4_z(a).get_sub_matrix3(0, 0), rotation_z(a));
  EXPECT_EQ(rotation4_z(a).get_row(3), v4(0, 0, 0, 1));
  // Right-handed: a quarter turn about z takes x to y.
  EXPECT_THAT(rotation_z(M_PI / 2).transform(v3(1, 0, 0)), is_near_vector(v3(0, 1, 0), 1e-15));
}

TEST(math_matrix, axis_angle_rotation) {
  EXPECT_THAT(rotation_axis_angle(0.8, v3(1, 0, 0)), is_near_matrix(rotation_x(0.8), 1e-15));
  EXPECT_THAT(rotation_axis_angle(0.8, v3(0, 1, 0)), is_near_matrix(rotation_y(0.8), 1e-15));
  // With a zero axis only the cosine on the diagonal remains, so the result is not a rotation.
  // Callers must pass a unit axis, as the loop below does by normalizing.
  EXPECT_EQ(rotation_axis_angle(0.8, v3()), m3::diagonal(std::cos(0.8), std::cos(0.8), std::cos(0.8)));
  math_test::seeded_random random(5);
  for (int trial = 0; trial < 20; ++trial) {
    const v3 axis = normalized(random.point(1.0));
    const m3 r = rotation_axis_angle(random.uniform(-3, 3), axis);
    EXPECT_THAT(r, is_rotation(1e-12));
    // Points on the axis stay where they are, whatever the angle.
    EXPECT_THAT(r.transform(axis), is_near_vector(axis, 1e-12));
  }
}

TEST(math_matrix, affine_inverse_undoes_a_pose) {
  math_test::seeded_random random(17);
  for (int trial = 0; trial < 20; ++trial) {
    // The uneven scale makes the block non-orthogonal, so an inverse that merely transposed it
    // would fail here.
    const m4 pose(random.rotation() * m3::diagonal(2, 0.5, 3), random.point(10.0));
    EXPECT_THAT(pose.inverse_affine() * pose, is_near_matrix(m4(), 1e-12));
    // A tolerance of 0.0 demands that the last row be exactly 0 0 0 1.
    EXPECT_THAT(pose.inverse_affine().get_row(3), is_near_vector(v4(0, 0, 0, 1), 0.0));
  }
}

TEST(math_matrix, outer_product) {
  // Element (r, c) is the product of a[r] and b[c], for example 2 * 6 = 12 at (1, 2).
  EXPECT_EQ(outer_product(v3(1, 2, 3), v3(4, 5, 6)), m3(4, 5, 6, 8, 10, 12, 12, 15, 18));
}

}  // namespace
}  // namespace oxel::math
