/*
 * Tests a 3x3 singular value decomposition that works in place on an object holding u, w and v.
 * The object is built from the input matrix, decompose turns that into the factors, and sort then
 * puts the values in descending order. One helper checks the properties that must hold after
 * either step. The sort tests fill the members by hand, so they check the reordering without a
 * decomposition.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oxel/math/svd3x3.h"
#include "tests/oxel/math/math_test_support.h"

namespace oxel::math {
namespace {

using math_test::is_near_matrix;
using math_test::is_near_vector;
using m3 = matrix<3, 3, double>;
using v3 = vector<3, double>;

// Multiplies the factors back together; the result should equal the matrix the object was built
// from.
m3 reconstruct(const svd3x3& svd) {
  return svd.u * m3::diagonal(svd.w[0], svd.w[1], svd.w[2]) * svd.v.transpose();
}

// U and V orthonormal, U diag(w) V^T = A, w not negative.
void expect_valid_decomposition(const svd3x3& svd, const m3& a, double tolerance) {
  EXPECT_TRUE(svd.decomposed);
  // Orthonormal columns are required, but not a determinant of +1, so u and v may contain a
  // reflection.
  EXPECT_THAT(svd.u.transpose() * svd.u, is_near_matrix(m3(), 1e-12));
  EXPECT_THAT(svd.v.transpose() * svd.v, is_near_matrix(m3(), 1e-12));
  EXPECT_THAT(reconstruct(svd), is_near_matrix(a, tolerance));
  for (int i = 0; i < 3; ++i) EXPECT_GE(svd.w[i], 0.0);
}

TEST(math_svd3x3, construction_holds_the_input) {
  const m3 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
  const svd3x3 svd(a);
  EXPECT_FALSE(svd.decomposed);
  // Until decompose runs, u holds the input itself and not a factor, so callers should look at the
  // decomposed flag before using it.
  EXPECT_EQ(svd.u, a);
  EXPECT_EQ(svd.w, v3());
  EXPECT_EQ(svd.v, m3());
}

TEST(math_svd3x3, decomposes_random_matrices) {
  math_test::seeded_random random(7);
  for (int trial = 0; trial < 300; ++trial) {
    const m3 a = random.conditioned_matrix(0.1, 10.0);
    svd3x3 svd(a);
    EXPECT_TRUE(svd.decompose());
    // The check runs before and after sorting because sort must move the columns of u and v
    // together with w, or the product would change.
    expect_valid_decomposition(svd, a, 1e-9);
    svd.sort();
    expect_valid_decomposition(svd, a, 1e-9);
    EXPECT_GE(svd.w[0], svd.w[1]);
    EXPECT_GE(svd.w[1], svd.w[2]);
  }
}

TEST(math_svd3x3, recovers_known_singular_values) {
  math_test::seeded_random random(8);
  for (int trial = 0; trial < 50; ++trial) {
    // The values are deliberately out of order, so sort has to place 3 ahead of 0.25.
    const m3 a = random.rotation() * m3::diagonal(7.0, 0.25, 3.0) * random.rotation().transpose();
    svd3x3 svd(a);
    svd.decompose();
    svd.sort();
    EXPECT_THAT(svd.w, is_near_vector(v3(7.0, 3.0, 0.25), 1e-12));
  }
}

TEST(math_svd3x3, decomposes_rank_deficient_matrices) {
  math_test::seeded_random random(9);
  for (int trial = 0; trial < 100; ++trial) {
    // Odd trials have rank two and even trials rank one. Zero singular values leave some columns
    // of u and v undetermined by the input, yet the helper still demands full orthonormal bases.
    const double second = trial % 2 ? random.uniform(0.5, 2.0) : 0.0;
    const m3 a = random.rotation() * m3::diagonal(random.uniform(0.5, 2.0), second, 0.0) * random.rotation().transpose();
    svd3x3 svd(a);
    svd.decompose();
    svd.sort();
    expect_valid_decomposition(svd, a, 1e-9);
    EXPECT_NEAR(svd.w[2], 0.0, 1e-12);
  }
}

TEST(math_svd3x3, zero_matrix_gives_identity_factors) {
  svd3x3 svd(m3::zero());
  EXPECT_TRUE(svd.decompose());
  EXPECT_EQ(svd.u, m3());
  EXPECT_EQ(svd.v, m3());
  EXPECT_EQ(svd.w, v3());
}

TEST(math_svd3x3, negative_diagonal_gives_positive_values_and_flipped_v) {
  // A singular value cannot be negative, so -3 must appear as 3 with the sign carried by a factor;
  // the helper checks both the sign of w and the product.
  svd3x3 svd(m3::diagonal(2.0, -3.0, 1.0));
  EXPECT_TRUE(svd.decompose());
  expect_valid_decomposition(svd, m3::diagonal(2.0, -3.0, 1.0), 1e-12);
}

TEST(math_svd3x3, nan_input_reports_failure) {
  svd3x3 svd(m3(std::numeric_limits<double>::quiet_NaN(), 1, 0, 0, 1, 0, 0, 0, 1));
  // Failure is reported by the return value and also by the flag, which stays false.
  EXPECT_FALSE(svd.decompose());
  EXPECT_FALSE(svd.decomposed);
}

TEST(math_svd3x3, sort_orders_values_and_moves_columns_with_them) {
  svd3x3 svd(m3::zero());
  // Descending order takes the old columns 1, 2, 0, so a first row of 1 2 3 becomes 2 3 1 in u,
  // and v follows in the same way.
  svd.w = v3(1, 3, 2);
  svd.u = m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
  svd.v = m3(10, 20, 30, 40, 50, 60, 70, 80, 90);
  svd.sort();
  EXPECT_EQ(svd.w, v3(3, 2, 1));
  EXPECT_EQ(svd.u, m3(2, 3, 1, 5, 6, 4, 8, 9, 7));
  EXPECT_EQ(svd.v, m3(20, 30, 10, 50, 60, 40, 80, 90, 70));
}

TEST(math_svd3x3, sort_keeps_equal_values_in_their_order) {
  svd3x3 svd(m3::zero());
  svd.w = v3(2, 2, 2);
  svd.u = m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
  svd.v = svd.u;
  // Exchanging equal values would go unseen in w, but it would show in the distinct columns of u.
  svd.sort();
  EXPECT_EQ(svd.u, m3(1, 2, 3, 4, 5, 6, 7, 8, 9));
}

TEST(math_svd3x3, sort_negates_column_pairs_with_more_than_three_negative_entries) {
  svd3x3 svd(m3::zero());
  svd.w = v3(3, 2, 1);
  // Column 0: four negatives between U and V; column 1: exactly three.
  svd.u = m3(-1, -1, 1, -1, -1, 1, 1, 1, 1);
  svd.v = m3(-1, -1, 1, -1, 1, 1, 1, 1, 1);
  // Only column 0 passes the limit, with 2 + 2 = 4 negatives, and is negated in both u and v. The
  // two sign changes cancel in u * diag(w) * v^T, so the product stays the same. Column 1 has 2 +
  // 1 = 3 and is left alone.
  svd.sort();
  EXPECT_EQ(svd.u, m3(1, -1, 1, 1, -1, 1, -1, 1, 1));
  EXPECT_EQ(svd.v, m3(1, -1, 1, 1, 1, 1, -1, 1, 1));
}

}  // namespace
}  // namespace oxel::math
