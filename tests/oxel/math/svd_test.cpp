// The fixed-size singular value decomposition, from 3 x 3 to 12 x 12.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oxel/math/svd3x3.h"

#include <random>
#include "tests/oxel/math/math_test_support.h"

namespace oxel::math {
namespace {

using math_test::is_near_matrix;
using math_test::is_near_vector;
using m3 = matrix<3, 3, double>;
using v3 = vector<3, double>;

// The product gives A back only while w[j], column j of U and column j of V belong together, so it
// also shows whether a sort moved all three alike.
m3 reconstruct(const svd3x3& svd) {
  return svd.u * m3::diagonal(svd.w[0], svd.w[1], svd.w[2]) * svd.v.transpose();
}

// U and V orthonormal, U diag(w) V^T = A, w not negative.
void expect_valid_decomposition(const svd3x3& svd, const m3& a, double tolerance) {
  EXPECT_TRUE(svd.done);
  // A default matrix is the identity, unlike a default vector, which is zero, so m3() is the
  // target for both products.
  EXPECT_THAT(svd.u.transpose() * svd.u, is_near_matrix(m3(), 1e-12));
  EXPECT_THAT(svd.v.transpose() * svd.v, is_near_matrix(m3(), 1e-12));
  EXPECT_THAT(reconstruct(svd), is_near_matrix(a, tolerance));
  for (int i = 0; i < 3; ++i) EXPECT_GE(svd.w[i], 0.0);
}

// Until decompose runs, u holds the input itself, w is zero and v is the identity; done tells the
// two states apart.
TEST(math_svd3x3, construction_holds_the_input) {
  const m3 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
  const svd3x3 svd(a);
  EXPECT_FALSE(svd.done);
  EXPECT_EQ(svd.u, a);
  EXPECT_EQ(svd.w, v3());
  EXPECT_EQ(svd.v, m3());
}

TEST(math_svd3x3, decomposes_random_matrices) {
  math_test::seeded_random random(7);
  for (int trial = 0; trial < 300; ++trial) {
    const m3 a = random.conditioned_matrix(0.1, 10.0);
    svd3x3 svd(a);
    svd.decompose();
    // Checked before and after the sort: reordering w without the matching columns of U and V, or
    // negating a column in one factor alone, would change the product.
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
    // C++ leaves open which of the two rotation() calls runs first. Either way A has the singular
    // values 7, 0.25 and 3, as rotations on the left and right do not alter them.
    const m3 a = random.rotation() * m3::diagonal(7.0, 0.25, 3.0) * random.rotation().transpose();
    svd3x3 svd(a);
    svd.decompose();
    svd.sort();
    // Only the sort brings 3 ahead of 0.25; the diagonal was given out of order on purpose.
    EXPECT_THAT(svd.w, is_near_vector(v3(7.0, 3.0, 0.25), 1e-12));
  }
}

TEST(math_svd3x3, decomposes_rank_deficient_matrices) {
  math_test::seeded_random random(9);
  for (int trial = 0; trial < 100; ++trial) {
    // Odd trials give rank 2, even ones rank 1. U must stay orthonormal in both, although a column
    // for w = 0 cannot be had by dividing A v by w.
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
  svd.decompose();
  // Exact equality: with nothing to rotate or scale, no rounding is allowed into the factors.
  EXPECT_EQ(svd.u, m3());
  EXPECT_EQ(svd.v, m3());
  EXPECT_EQ(svd.w, v3());
}

TEST(math_svd3x3, negative_diagonal_gives_positive_values_and_flipped_v) {
  // The entry -3 has the singular value 3. Its minus has to move into a column of one factor, so
  // that the product still gives -3 while w stays positive.
  svd3x3 svd(m3::diagonal(2.0, -3.0, 1.0));
  svd.decompose();
  expect_valid_decomposition(svd, m3::diagonal(2.0, -3.0, 1.0), 1e-12);
}

TEST(math_svd3x3, nan_input_ends_and_still_counts_as_done) {
  svd3x3 svd(m3(std::numeric_limits<double>::quiet_NaN(), 1, 0, 0, 1, 0, 0, 0, 1));
  svd.decompose();
  // done says that the iteration has ended, not that the result can be used; callers with doubtful
  // input must look at the values too.
  EXPECT_TRUE(svd.done);
  // One NaN or infinite value is enough to make the sum non-finite, so the test does not depend on
  // which of the three is spoilt.
  EXPECT_FALSE(std::isfinite(svd.w[0] + svd.w[1] + svd.w[2]));
}

TEST(math_svd3x3, sort_orders_values_and_moves_columns_with_them) {
  svd3x3 svd(m3::zero());
  // The fields are set by hand and decompose is not run, so the sort is tested alone. The order of
  // w = (1, 3, 2) is columns 1, 2, 0, which turns the first row of U from (1, 2, 3) into (2, 3,
  // 1).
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
  svd.sort();
  EXPECT_EQ(svd.u, m3(1, 2, 3, 4, 5, 6, 7, 8, 9));
}

TEST(math_svd3x3, sort_negates_column_pairs_with_more_than_three_negative_entries) {
  svd3x3 svd(m3::zero());
  // Already descending, so no column moves and only the sign step can change anything.
  svd.w = v3(3, 2, 1);
  // Column 0: four negatives between U and V; column 1: exactly three.
  svd.u = m3(-1, -1, 1, -1, -1, 1, 1, 1, 1);
  svd.v = m3(-1, -1, 1, -1, 1, 1, 1, 1, 1);
  svd.sort();
  // Column 0 is negated whole in both factors, its positive entries too, which leaves u w v^T as
  // it was. Three negatives out of six are not enough for column 1.
  EXPECT_EQ(svd.u, m3(1, -1, 1, 1, -1, 1, -1, 1, 1));
  EXPECT_EQ(svd.v, m3(1, -1, 1, 1, 1, 1, -1, 1, 1));
}

// The sizes of the pose solver, every one through the same checks.
template <int M, int N>
struct sized {
  using input = matrix<M, N, double>;
  using decomposition = svd<M, N>;

  // The engine comes by reference so that each trial goes on from the last one; a copy would draw
  // the same matrix every time.
  static input random_matrix(std::mt19937& engine) {
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    input a;
    for (int r = 0; r < M; ++r)
      for (int c = 0; c < N; ++c) a(r, c) = value(engine);
    return a;
  }

  static input reconstruct(const decomposition& d) {
    // Summing needs a zero start, since a default matrix would add its ones to the result.
    input a = input::zero();
    for (int r = 0; r < M; ++r)
      for (int c = 0; c < N; ++c)
        for (int j = 0; j < N; ++j) a(r, c) += d.u(r, j) * d.w[j] * d.v(c, j);
    return a;
  }

  static void check_random(unsigned seed) {
    SCOPED_TRACE(::testing::Message() << M << " x " << N << ", seed " << seed);
    std::mt19937 engine(seed);
    for (int trial = 0; trial < 20; ++trial) {
      const input a = random_matrix(engine);
      decomposition d(a);
      d.decompose();
      d.sort();
      EXPECT_TRUE(d.done);
      EXPECT_THAT(reconstruct(d), is_near_matrix(a, 1e-12));
      // U is M x N with orthonormal columns, so U^T U is the N x N identity; with M > N, U U^T is
      // not an identity and cannot be tested this way.
      EXPECT_THAT(d.u.transpose() * d.u, is_near_matrix(matrix<N, N, double>(), 1e-12));
      EXPECT_THAT(d.v.transpose() * d.v, is_near_matrix(matrix<N, N, double>(), 1e-12));
      for (int j = 0; j < N; ++j) {
        EXPECT_GE(d.w[j], 0.0);
        if (j > 0) { EXPECT_GE(d.w[j - 1], d.w[j]); }
      }
      // solve gives the least-squares answer: A^T (A x - b) = 0.
      vector<M, double> b;
      for (int i = 0; i < M; ++i) b[i] = std::uniform_real_distribution<double>(-1, 1)(engine);
      const vector<N, double> x = d.solve(b, 1e-12);
      // With more rows than columns, A x generally misses b. What must vanish is the part of the
      // residual along the columns of A.
      const vector<N, double> normal = a.transpose_transform(a.transform(x) - b);
      for (int j = 0; j < N; ++j) EXPECT_NEAR(normal[j], 0.0, 1e-9);
      // Both calls take the same threshold, so they drop the same singular values and must agree.
      EXPECT_THAT(d.pseudo_inverse(1e-12).transform(b), is_near_vector(x, 1e-9));
    }
  }

  static void check_zero() {
    SCOPED_TRACE(::testing::Message() << M << " x " << N);
    decomposition d(input::zero());
    d.decompose();
    d.sort();
    EXPECT_EQ(d.w, (vector<N, double>()));
    EXPECT_EQ(d.u, input()) << "the first N columns of the identity";
    EXPECT_EQ(d.v, (matrix<N, N, double>()));
    vector<M, double> b;
    for (int i = 0; i < M; ++i) b[i] = i + 1.0;
    // Each w is below the threshold, so a non-zero b gives zeros instead of divisions by zero.
    EXPECT_EQ(d.solve(b, 1e-8), (vector<N, double>()));
  }

  static void check_identity() {
    SCOPED_TRACE(::testing::Message() << M << " x " << N);
    decomposition d(input{});
    d.decompose();
    d.sort();
    for (int j = 0; j < N; ++j) EXPECT_EQ(d.w[j], 1.0);
    // Both factors come out negated, and (-1) x 1 x (-1) = 1 still gives the identity. Two
    // negatives stay within the sort's limit of (M + N) / 2, which is 3 even for 3 x 3.
    EXPECT_EQ(d.u, -input()) << "two negative entries per column are not flipped";
    EXPECT_EQ(d.v, -(matrix<N, N, double>()));
  }

  // w = (1 ... N) given directly, with numbered columns: equal values keep
  // their order.
  static void check_stable_sort() {
    SCOPED_TRACE(::testing::Message() << M << " x " << N);
    decomposition d(input::zero());
    for (int j = 0; j < N; ++j) {
      // Column 0 gets the only small value and must go last. For N = 4, w = (0.5, 2, 2, 2) becomes
      // (2, 2, 2, 0.5), and the column numbers 1, 2, 3, 4 become 2, 3, 4, 1.
      d.w[j] = j == 0 ? 0.5 : 2.0;
      for (int r = 0; r < M; ++r) d.u(r, j) = j + 1.0;
      for (int r = 0; r < N; ++r) d.v(r, j) = j + 1.0;
    }
    d.sort();
    for (int j = 0; j + 1 < N; ++j) {
      EXPECT_EQ(d.w[j], 2.0);
      // Each column holds one repeated number, so a single entry tells which column has landed
      // here.
      EXPECT_EQ(d.u(0, j), j + 2.0);
      EXPECT_EQ(d.v(N - 1, j), j + 2.0);
    }
    EXPECT_EQ(d.w[N - 1], 0.5);
    EXPECT_EQ(d.u(M - 1, N - 1), 1.0);
  }
};

// Fixed seeds: a run gives the same matrices every time (a seed taken from the
// clock made an ill-conditioned draw fail now and then, unrepeatably).
TEST(math_svd, random_matrices_of_every_size) {
  for (const unsigned seed : {139u, 140u, 141u}) {
    sized<12, 12>::check_random(seed);
    sized<6, 4>::check_random(seed);
    sized<6, 3>::check_random(seed);
    sized<6, 5>::check_random(seed);
    sized<4, 4>::check_random(seed);
    sized<3, 3>::check_random(seed);
  }
}

TEST(math_svd, zero_and_identity_of_every_size) {
  sized<12, 12>::check_zero();
  sized<6, 4>::check_zero();
  sized<6, 3>::check_zero();
  sized<6, 5>::check_zero();
  sized<4, 4>::check_zero();
  sized<3, 3>::check_zero();
  sized<12, 12>::check_identity();
  sized<6, 4>::check_identity();
  sized<6, 3>::check_identity();
  sized<6, 5>::check_identity();
  sized<4, 4>::check_identity();
  sized<3, 3>::check_identity();
}

TEST(math_svd, equal_values_keep_their_order_up_to_four_columns) {
  // Just the sizes with three or four columns are held to this; nothing is asserted here about
  // ties among 5 or 12 columns.
  sized<6, 4>::check_stable_sort();
  sized<6, 3>::check_stable_sort();
  sized<4, 4>::check_stable_sort();
  sized<3, 3>::check_stable_sort();
}

TEST(math_svd, a_value_equal_to_the_threshold_counts_as_zero) {
  svd<4, 4> d(matrix<4, 4, double>::diagonal(4.0, 2.0, 0.5, 0.25));
  d.decompose();
  d.sort();
  const vector<4, double> b(4.0, 4.0, 4.0, 4.0);
  // A value is used only when it is greater than the threshold: 4 / 4 = 1 and 4 / 2 = 2, while 0.5
  // is dropped. At 0.25 the third component returns as 4 / 0.5 = 8.
  EXPECT_THAT(d.solve(b, 0.5), is_near_vector(vector<4, double>(1.0, 2.0, 0.0, 0.0), 1e-15));
  EXPECT_THAT(d.solve(b, 0.25), is_near_vector(vector<4, double>(1.0, 2.0, 8.0, 0.0), 1e-15));
  const matrix<4, 4, double> inverse = d.pseudo_inverse(0.25);
  EXPECT_NEAR(inverse(2, 2), 2.0, 1e-15);
  EXPECT_EQ(inverse(3, 3), 0.0);
}

TEST(math_svd, sign_normalisation_counts_both_columns_against_the_size) {
  // 6 x 4: a column pair is flipped with more than 5 negative entries.
  svd<6, 4> d(matrix<6, 4, double>::zero());
  d.w = vector<4, double>(4, 3, 2, 1);
  d.u = matrix<6, 4, double>::zero();
  d.v = matrix<4, 4, double>::zero();
  // Four negatives in each of the two U columns; the entries set in V decide which side of the
  // limit (6 + 4) / 2 = 5 each pair falls on.
  for (int r = 0; r < 6; ++r) d.u(r, 0) = d.u(r, 1) = r < 4 ? -1.0 : 1.0;
  d.v(0, 0) = d.v(1, 0) = -1.0;  // column 0: six negatives
  d.v(0, 1) = -1.0;              // column 1: five
  d.sort();
  EXPECT_EQ(d.u(0, 0), 1.0);
  EXPECT_EQ(d.v(0, 0), 1.0);
  EXPECT_EQ(d.u(0, 1), -1.0);
  EXPECT_EQ(d.v(0, 1), -1.0);
}

TEST(math_svd, four_correspondences_give_a_rank_eight_system_with_its_zeros_last) {
  std::mt19937 engine(25131);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  matrix<12, 12, double> mtm = matrix<12, 12, double>::zero();
  for (int row = 0; row < 8; ++row) {  // two rows per correspondence
    vector<12, double> r;
    for (int i = 0; i < 12; ++i) r[i] = value(engine);
    // Adds the outer product of r with itself, which raises the rank by at most one. Eight rows
    // thus leave at least 12 - 8 = 4 singular values at zero.
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j) mtm(i, j) += r[i] * r[j];
  }
  svd<12, 12> d(mtm);
  d.decompose();
  d.sort();
  // The bounds are relative to the largest value, as the scale of the matrix depends on the draw.
  EXPECT_GT(d.w[7], 1e-6 * d.w[0]);
  for (int j = 8; j < 12; ++j) EXPECT_LT(d.w[j], 1e-12 * d.w[0]) << j;
  // The answer has no part along the null directions.
  vector<12, double> b;
  for (int i = 0; i < 12; ++i) b[i] = value(engine);
  // The threshold lies between the two bounds checked above, so exactly the last four values are
  // dropped. x is then built from the first eight columns of V, which are orthogonal to the rest.
  const vector<12, double> x = d.solve(b, 1e-10 * d.w[0]);
  for (int j = 8; j < 12; ++j) EXPECT_NEAR(dot(x, d.v.get_column(j)), 0.0, 1e-9);
}

}  // namespace
}  // namespace oxel::math
