/*
 * Multiplies random regular matrices by their inverses in the 3x3 and 4x4 sizes and expects the
 * identity within 1e-9, then pins what singular and NaN input gives. The sizes differ there: a
 * singular 3x3 yields the zero matrix, while a singular 4x4 yields huge or non-finite elements, so
 * a 4x4 caller has to read the regular flag. Fixed seeds make the random trials repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "oxel/math/matrix.h"
#include "oxel/math/rotation.h"
#include "tests/oxel/math/math_test_support.h"

namespace oxel::math {
namespace {

using math_test::is_near_matrix;
using m3 = matrix<3, 3, double>;
using m4 = matrix<4, 4, double>;

bool all_finite(const m4& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m.data()[i])) return false;
  return true;
}

// A well-conditioned 4x4 matrix whose rows are shuffled, so the LU has to pivot.
m4 shuffled_conditioned_4x4(math_test::seeded_random& random) {
  m4 m(random.conditioned_matrix(0.5, 2.0), random.point(0.3));
  for (int c = 0; c < 3; ++c) m(3, c) = random.uniform(-0.3, 0.3);
  m(3, 3) = random.uniform(1.0, 2.0) * (random.uniform(0, 1) < 0.5 ? -1 : 1);
  // Swaps each row from the last down with one at or above it. The 1e-9 keeps the truncated draw
  // at r or less: for r = 3 a draw of 3.9 gives row 3, and row 4 is never reached.
  for (int r = 3; r > 0; --r) {
    const int other = static_cast<int>(random.uniform(0, r + 1 - 1e-9));
    for (int c = 0; c < 4; ++c) std::swap(m(r, c), m(other, c));
  }
  return m;
}

TEST(math_inverse, three_by_three_times_its_inverse_is_the_identity) {
  math_test::seeded_random random(101);
  for (int trial = 0; trial < 200; ++trial) {
    // The factor scales the determinant by its cube, from 1e-6 to 1e6, so a small determinant
    // alone must not count as singular.
    const m3 a = random.conditioned_matrix(0.2, 5.0) * random.uniform(0.01, 100.0);
    bool regular = false;
    const m3 inverse = a.inverse(regular);
    EXPECT_TRUE(regular);
    EXPECT_THAT(a * inverse, is_near_matrix(m3(), 1e-9)) << "trial " << trial;
    EXPECT_THAT(inverse * a, is_near_matrix(m3(), 1e-9)) << "trial " << trial;
  }
}

TEST(math_inverse, three_by_three_singular_gives_the_zero_matrix) {
  // In the second matrix one triple is twice another; in the third the outer two sum to twice the
  // middle one. Small integers keep the determinant exactly 0.
  for (const m3& singular : {m3::zero(), m3(1, 2, 3, 2, 4, 6, 0, 1, 1), m3(1, 2, 3, 4, 5, 6, 7, 8, 9)}) {
    ASSERT_EQ(singular.determinant(), 0.0);
    bool regular = true;
    EXPECT_EQ(singular.inverse(regular), m3::zero()) << math_test::to_text(singular);
    EXPECT_FALSE(regular);
  }
}

TEST(math_inverse, three_by_three_nan_determinant_divides) {
  // NaN never equals zero, so it does not count as a singular determinant; it must spread to (1,
  // 1), far from the element that carried it.
  const m3 inverse = m3(std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 1, 0, 0, 0, 1).inverse();
  EXPECT_TRUE(std::isnan(inverse(1, 1)));
}

TEST(math_inverse, four_by_four_of_the_identity_is_the_identity) {
  bool regular = false;
  EXPECT_EQ(m4().inverse(regular), m4());
  EXPECT_TRUE(regular);
}

TEST(math_inverse, four_by_four_times_its_inverse_is_the_identity) {
  math_test::seeded_random random(202);
  for (int trial = 0; trial < 300; ++trial) {
    const m4 a = shuffled_conditioned_4x4(random);
    bool regular = false;
    const m4 inverse = a.inverse(regular);
    EXPECT_TRUE(regular);
    EXPECT_THAT(a * inverse, is_near_matrix(m4(), 1e-9)) << "trial " << trial << " " << math_test::to_text(a);
    EXPECT_THAT(inverse * a, is_near_matrix(m4(), 1e-9)) << "trial " << trial;
  }
}

TEST(math_inverse, four_by_four_pivots_around_a_zero_leading_element) {
  // Columns 0 and 2 both meet a zero pivot, so rows must be swapped twice. The factors are powers
  // of two, which allows exact equality.
  const m4 a(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 4, 0);
  EXPECT_EQ(a.inverse(), m4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0.25, 0, 0, 0.5, 0));
}

TEST(math_inverse, four_by_four_inverts_camera_transforms) {
  math_test::seeded_random random(303);
  for (int trial = 0; trial < 50; ++trial) {
    const m4 view(random.rotation(), random.point(50.0));
    const double n = 0.1, f = 1000.0;
    const m4 projection(1.5, 0, 0, 0, 0, 2.0, 0, 0, 0, 0, -(f + n) / (f - n), -2 * f * n / (f - n), 0, 0, -1, 0);
    const m4 a = projection * view;
    EXPECT_THAT(a.inverse() * a, is_near_matrix(m4(), 1e-9)) << "trial " << trial;
  }
}

TEST(math_inverse, four_by_four_singular_is_reported_without_failing) {
  const m4 rank_three(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0);
  const m4 zero_row(1, 2, 3, 4, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0);
  for (const m4& singular : {rank_three, zero_row, m4::zero()}) {
    bool regular = true;
    const m4 inverse = singular.inverse(regular);
    EXPECT_FALSE(regular) << math_test::to_text(singular);
    double largest = 0.0;
    for (int i = 0; i < 16; ++i)
      if (!(std::fabs(inverse.data()[i]) <= largest)) largest = std::fabs(inverse.data()[i]);
    // The negated less-than lets a NaN pass, which a greater-or-equal check would reject.
    EXPECT_FALSE(largest < 1e12) << math_test::to_text(inverse);  // huge, infinite or NaN
  }
}

TEST(math_inverse, four_by_four_with_nan_does_not_fail) {
  m4 a = m4::scaling(1, 2, 3);
  // Without the NaN this scaling is regular, so the flag turns false because of the NaN alone.
  a(1, 2) = std::numeric_limits<double>::quiet_NaN();
  bool regular = true;
  EXPECT_FALSE(all_finite(a.inverse(regular)));
  EXPECT_FALSE(regular);
}

}  // namespace
}  // namespace oxel::math
