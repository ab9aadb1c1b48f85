/*
 * Checks quaternions and Euler angles against rotation matrices, which serve as the common
 * reference. A rotation is usually converted to a quaternion or to angles and back, and the
 * matrices are compared, because q and -q, or two different angle triples, can describe the same
 * rotation. Seeded random rotations give broad coverage, and fixed ones reach half turns, gimbal
 * lock and degenerate input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oxel/math/euler_angles.h"
#include "oxel/math/quaternion.h"
#include "tests/oxel/math/math_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::math {
namespace {

using math_test::is_near_matrix;
using math_test::is_near_vector;
using m3 = matrix<3, 3, double>;
using v3 = vector<3, double>;

// Reference for the rotating x, y, z order. On a column vector the z rotation acts first, since it
// stands rightmost.
m3 xyz(const v3& a) { return rotation_x(a[0]) * rotation_y(a[1]) * rotation_z(a[2]); }

TEST(math_quaternion, rotation_matrix_round_trips_through_every_branch) {
  math_test::seeded_random random(51);
  // Random rotations (mostly a positive trace) and half turns about each
  // axis, which leave only one diagonal element positive.
  std::vector<m3> rotations{rotation_x(3.0), rotation_y(3.1), rotation_z(-3.05), rotation_axis_angle(M_PI, normalized(v3(1, 1, 0)))};
  for (int i = 0; i < 100; ++i) rotations.push_back(random.rotation());
  for (const m3& r : rotations) {
    const quaternion q = quaternion::from_rotation_matrix(r);
    // The conversion has to return a unit quaternion itself; the matrix check below could not show
    // this, because get_rotation_matrix ignores the length.
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-12);
    EXPECT_THAT(q.get_rotation_matrix(), is_near_matrix(r, 1e-9));
  }
}

TEST(math_quaternion, matrix_without_a_positive_root_gives_the_identity) {
  // Comparisons with NaN are false, so no square root can be chosen as positive and the identity
  // is the fallback.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(quaternion::from_rotation_matrix(m3(nan, nan, nan, nan, nan, nan, nan, nan, nan)), quaternion());
}

TEST(math_quaternion, identity_and_half_turn_about_x_give_their_exact_quaternions) {
  // The constructor takes x, y, z, w, so the identity has its 1 last. For the half turn the trace
  // is 1 - 1 - 1 = -1, which makes w zero and leaves only x.
  EXPECT_EQ(quaternion::from_rotation_matrix(m3(1, 0, 0, 0, 1, 0, 0, 0, 1)), quaternion(0, 0, 0, 1));
  EXPECT_EQ(quaternion::from_rotation_matrix(m3(1, 0, 0, 0, -1, 0, 0, 0, -1)), quaternion(1, 0, 0, 0));
}

TEST(math_quaternion, rotation_matrix_ignores_the_length_and_zero_is_the_identity) {
  // The squared length is 0.01 + 0.16 + 0.09 + 0.64 = 0.9, so even q is not of unit length and the
  // conversion must divide the length out. For the zero quaternion that division has no meaning,
  // and the identity is returned.
  const quaternion q(0.1, -0.4, 0.3, 0.8);
  const quaternion doubled(0.2, -0.8, 0.6, 1.6);
  EXPECT_THAT(doubled.get_rotation_matrix(), is_near_matrix(q.get_rotation_matrix(), 1e-15));
  EXPECT_EQ(quaternion(0, 0, 0, 0).get_rotation_matrix(), m3());
  EXPECT_EQ(quaternion().get_rotation_matrix(), m3());
}

TEST(math_quaternion, product_composes_like_the_matrices) {
  math_test::seeded_random random(52);
  for (int trial = 0; trial < 50; ++trial) {
    const m3 a = random.rotation(), b = random.rotation();
    const quaternion qa = quaternion::from_rotation_matrix(a), qb = quaternion::from_rotation_matrix(b);
    // The factors keep the matrix order: qa times qb stands for a * b, so b acts first on a
    // vector.
    EXPECT_THAT(quaternion_product(qa, qb).get_rotation_matrix(), is_near_matrix(a * b, 1e-9));
    quaternion in_place = qa;
    quaternion_multiply(in_place, qb);
    // The in-place form multiplies on the right and must agree exactly with the free function.
    EXPECT_EQ(in_place, quaternion_product(qa, qb));
  }
}

TEST(math_quaternion, normalize_gives_unit_length) {
  // The length is sqrt(1 + 4 + 4 + 16) = 5, hence 1 / 5 = 0.2 and 4 / 5 = 0.8.
  quaternion q(1, 2, 2, 4);
  quaternion_normalize(q);
  EXPECT_NEAR(q.x, 0.2, 1e-15);
  EXPECT_NEAR(q.w, 0.8, 1e-15);
}

TEST(math_quaternion, normalize_reports_a_vanishing_length_and_keeps_the_value) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  // A length of 1e-17 is below the double epsilon of about 2.2e-16, so normalizing logs the failed
  // condition and does not divide.
  quaternion q(1e-17, 0, 0, 0);
  quaternion_normalize(q);
  EXPECT_EQ(q, quaternion(1e-17, 0, 0, 0));
  EXPECT_EQ(log.count(ERROR, "length_ > ::std::numeric_limits< CoordinateType >::epsilon()"), 1);
}

TEST(math_euler_angles, xyz_rotating_angles_round_trip) {
  math_test::seeded_random random(53);
  for (int trial = 0; trial < 100; ++trial) {
    // The middle angle stays inside a quarter turn and the outer ones inside a half turn. Within
    // these ranges the angles are unique, so they can be compared directly and not just through
    // their matrices.
    const v3 angles(random.uniform(-3.1, 3.1), random.uniform(-1.5, 1.5), random.uniform(-3.1, 3.1));
    EXPECT_THAT(euler_from_matrix(xyz(angles)), is_near_vector(angles, 1e-9));
    const quaternion q = quaternion_from_euler(angles, euler_order_xyz_rotating);
    EXPECT_THAT(q.get_rotation_matrix(), is_near_matrix(xyz(angles), 1e-12));
    v3 back;
    q.get_euler_angles(euler_order_xyz_rotating, back);
    EXPECT_THAT(back, is_near_vector(angles, 1e-9));
  }
}

TEST(math_euler_angles, gimbal_lock_puts_the_whole_turn_on_z) {
  const m3 locked = xyz(v3(0.4, M_PI / 2, 0.3));  // x and z turn about the same axis here
  const v3 angles = euler_from_matrix(locked);
  // With y at a quarter turn only the sum of x and z matters. Setting x to 0 moves the full 0.4 +
  // 0.3 = 0.7 to z, so the input angles do not come back, but the matrix does.
  EXPECT_EQ(angles[0], 0.0);
  EXPECT_NEAR(angles[1], M_PI / 2, 1e-12);
  EXPECT_THAT(xyz(angles), is_near_matrix(locked, 1e-12));
}

TEST(math_euler_angles, other_orders_round_trip_through_quaternions) {
  math_test::seeded_random random(54);
  // Static and rotating frames, both parities and repeated axes.
  for (int order : {0, 1, 4, 5, 8, 13, 16, 21, 2, 3, 18, 23}) {
    for (int trial = 0; trial < 10; ++trial) {
      const m3 r = random.rotation();
      v3 angles;
      quaternion::from_rotation_matrix(r).get_euler_angles(order, angles);
      // Both directions must be given the same order code. The matrices are compared because the
      // angles found need not be a unique triple.
      EXPECT_THAT(quaternion_from_euler(angles, order).get_rotation_matrix(), is_near_matrix(r, 1e-9)) << "order " << order;
    }
  }
}

}  // namespace
}  // namespace oxel::math
