/*
 * Checks the arithmetic, geometry and comparison of the fixed-size vectors. Exact equality is used
 * where the operands and results are exact in binary, and a tolerance where rounding can enter.
 * Several tests fix the results at the edges: a zero divisor or a length that cannot be used gives
 * the zero vector, and integer products wrap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oxel/math/vector.h"
#include "tests/oxel/math/math_test_support.h"

namespace oxel::math {
namespace {

using math_test::is_near_vector;
using v2 = vector<2, double>;
using v3 = vector<3, double>;

using oxel::math::math_test::nan;

TEST(math_vector, default_construction_gives_zeros) {
  EXPECT_EQ(v3(), v3(0.0, 0.0, 0.0));
  EXPECT_EQ((vector<4, double>()), (vector<4, double>(0.0, 0.0, 0.0, 0.0)));
  EXPECT_EQ((vector<2, int>()), (vector<2, int>(0, 0)));
}

TEST(math_vector, arithmetic_is_component_wise_in_operand_order) {
  const v3 a(1.0, -2.0, 4.0), b(0.5, 3.0, -1.0);
  EXPECT_EQ(a + b, v3(1.5, 1.0, 3.0));
  EXPECT_EQ(a - b, v3(0.5, -5.0, 5.0));
  EXPECT_EQ(a * 2.0, v3(2.0, -4.0, 8.0));
  EXPECT_EQ(2.0 * a, a * 2.0);
  EXPECT_EQ(3 * v2(1.5, -2.0), v2(4.5, -6.0));
  EXPECT_EQ(a.negate(), v3(-1.0, 2.0, -4.0));
  EXPECT_EQ(-a, a.negate());
  EXPECT_EQ(a / 4.0, v3(0.25, -0.5, 1.0));
  EXPECT_DOUBLE_EQ(dot(a, b), 0.5 - 6.0 - 4.0);
}

// Negative zero compares equal to zero, so both signs must end in the zero vector and not in
// infinities.
TEST(math_vector, division_by_zero_of_either_sign_gives_the_zero_vector) {
  EXPECT_EQ(v3(1.0, 2.0, 3.0) / 0.0, v3());
  EXPECT_EQ(v3(1.0, 2.0, 3.0) / -0.0, v3());
  EXPECT_EQ(v2(1.0, -2.0) / 0.0, v2());
}

TEST(math_vector, division_by_nan_divides) {
  // NaN is not equal to zero, so the zero rule does not apply and the NaN spreads to each
  // component. isnan is needed because NaN never equals itself.
  const v3 r = v3(1.0, 2.0, 3.0) / nan;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(r[i])) << i;
}

TEST(math_vector, cross_product_follows_the_right_hand_rule_and_is_orthogonal) {
  EXPECT_EQ(cross(v3(1, 0, 0), v3(0, 1, 0)), v3(0, 0, 1));
  EXPECT_EQ(cross(v3(0, 1, 0), v3(0, 0, 1)), v3(1, 0, 0));
  math_test::seeded_random random(11);
  for (int trial = 0; trial < 50; ++trial) {
    const v3 a = random.point(10.0), b = random.point(10.0);
    const v3 c = cross(a, b);
    EXPECT_NEAR(dot(c, a), 0.0, 1e-10);
    EXPECT_NEAR(dot(c, b), 0.0, 1e-10);
    // Swapping the operands reverses the sign of the product.
    EXPECT_THAT(cross(b, a), is_near_vector(-c, 1e-12));
  }
}

TEST(math_vector, distance_and_length) {
  // The differences are 3, 4 and 0, so the distance is 5.
  EXPECT_DOUBLE_EQ(distance(v3(1, 2, 3), v3(4, 6, 3)), 5.0);
  EXPECT_DOUBLE_EQ(length(v2(3.0, 4.0)), 5.0);
}

TEST(math_vector, normalize_gives_unit_length_and_keeps_direction) {
  v3 v(3.0, 0.0, -4.0);
  // normalize changes its argument, while normalized returns the result. Here the length is 5,
  // which gives 3 / 5 and -4 / 5.
  normalize(v);
  EXPECT_THAT(v, is_near_vector(v3(0.6, 0.0, -0.8), 1e-15));
  EXPECT_THAT(normalized(v3(0.0, 2.0, 0.0)), is_near_vector(v3(0.0, 1.0, 0.0), 0.0));
}

TEST(math_vector, normalize_of_zero_or_nan_leaves_the_zero_vector) {
  // The second start has a NaN length. Plain division by it would give NaN components, yet the
  // zero vector is required.
  for (const v3& start : {v3(0.0, 0.0, 0.0), v3(nan, 1.0, 0.0)}) {
    v3 v = start;
    normalize(v);
    EXPECT_EQ(v, v3()) << math_test::to_text(start);
  }
}

TEST(math_vector, integer_scaling_wraps_around_32_bits) {
  const vector<2, int> v(0x40000000, -3);
  // 0x40000000 x 4 is 2^32, whose low 32 bits are 0. In the next case 2^32 - 2 reads as -2.
  // Overflow of a signed int is undefined in C++, so a plain int product would not guarantee this.
  EXPECT_EQ(v * 4, (vector<2, int>(0, -12)));
  EXPECT_EQ((vector<2, int>(0x7fffffff, 1)) * 2, (vector<2, int>(-2, 2)));
}

TEST(math_vector, vectors_with_nan_components_always_differ) {
  EXPECT_TRUE(v2(1.0, nan) != v2(1.0, nan));
  EXPECT_FALSE(v2(1.0, 2.0) != v2(1.0, 2.0));
  EXPECT_TRUE(v2(1.0, 2.0) != v2(1.0, 2.5));
}

TEST(math_vector, set_far_puts_two_to_the_1022) {
  v2 v;
  v.set_far();
  // 2^1022 is still finite, and so is the sum of two of them, but its square overflows to
  // infinity.
  EXPECT_EQ(v, v2(std::ldexp(1.0, 1022), std::ldexp(1.0, 1022)));
}

TEST(math_vector, components_are_named_x_y_z_w_in_order) {
  vector<4, double> v(1.0, 2.0, 3.0, 4.0);
  EXPECT_EQ(v.x(), 1.0);
  EXPECT_EQ(v.y(), 2.0);
  EXPECT_EQ(v.z(), 3.0);
  EXPECT_EQ(v.w(), 4.0);
  // The accessor gives a reference, so the write must show up under index 2.
  v.z() = 7.0;
  EXPECT_EQ(v[2], 7.0);
}

}  // namespace
}  // namespace oxel::math
