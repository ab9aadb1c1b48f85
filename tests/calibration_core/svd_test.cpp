/*
 * Checks the singular value decomposition by its defining properties: U diag(w) V^T gives the
 * input back, the values fall in order and are not negative, and the columns of U and V are
 * orthonormal. The helpers at the top build matrices and measure the worst error, and the tests
 * compare those errors with tolerances. Small hand-made cases pin down signs, order, padding and
 * the convergence flag, while random shapes and a camera-projection system cover realistic sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "oxel/calibration/svd.h"
#include "tests/calibration_core/calibration_test_support.h"

namespace oxel::calibration {
namespace {

using calibration_test::random_dense_matrix;
using calibration_test::seeded_random;
using index = std::uint64_t;

// Needs at least one row, and no row shorter than the first, whose length sets the column count.
dense_matrix from_rows(const std::vector<std::vector<double>>& rows) {
  dense_matrix m(rows.size(), rows.front().size());
  for (index r = 0; r < m.rows(); ++r)
    for (index c = 0; c < m.cols(); ++c) m(r, c) = rows[r][c];
  return m;
}

// The largest entry of |U diag(w) V^T - A| and the Frobenius norm of A.
double reconstruction_error(const svd& d, const dense_matrix& a) {
  double worst = 0.0;
  for (index r = 0; r < a.rows(); ++r)
    for (index c = 0; c < a.cols(); ++c) {
      double sum = 0.0;
      // The index order v(c, k) shows that V is stored untransposed: its column k pairs with w(k)
      // and with column k of U.
      for (index k = 0; k < a.cols(); ++k) sum += d.u(r, k) * d.w(k) * d.v(c, k);
      worst = std::max(worst, std::fabs(sum - a(r, c)));
    }
  return worst;
}

double frobenius_norm(const dense_matrix& a) {
  double sum = 0.0;
  for (index i = 0; i < a.rows() * a.cols(); ++i) sum += a.data()[i] * a.data()[i];
  return std::sqrt(sum);
}

// The largest entry of |M^T M - I| over M's columns.
double orthonormality_error(const dense_matrix& m) {
  double worst = 0.0;
  for (index i = 0; i < m.cols(); ++i)
    for (index j = 0; j < m.cols(); ++j) {
      double dot = 0.0;
      for (index r = 0; r < m.rows(); ++r) dot += m(r, i) * m(r, j);
      worst = std::max(worst, std::fabs(dot - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

TEST(svd, minus_one_keeps_its_sign_in_u) {
  const svd d(from_rows({{-1.0}}));
  EXPECT_TRUE(d.is_decomposed);
  EXPECT_EQ(d.w(0), 1.0);
  EXPECT_EQ(d.u(0, 0), -1.0);
  EXPECT_EQ(d.v(0, 0), 1.0);
}

TEST(svd, zero_matrix_gives_zero_values_unit_diagonal_u_and_identity_v) {
  const svd d(dense_matrix(4, 3));
  EXPECT_TRUE(d.is_decomposed);
  for (index r = 0; r < 4; ++r) {
    // U has four rows here, but w has three entries and V three rows, so both are skipped for the
    // last r.
    if (r < 3) { EXPECT_EQ(d.w(r), 0.0); }
    for (index c = 0; c < 3; ++c) {
      EXPECT_EQ(d.u(r, c), r == c ? 1.0 : 0.0) << r << ", " << c;
      if (r < 3) { EXPECT_EQ(d.v(r, c), r == c ? 1.0 : 0.0) << r << ", " << c; }
    }
  }
}

TEST(svd, diagonal_values_come_out_sorted_with_equal_unit_columns) {
  const svd d(from_rows({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}));
  const double expected_w[3] = {3, 2, 1};
  // The input axis each sorted value comes from: 3 sits at index 1, 2 at index 2 and 1 at index 0.
  const index axis[3] = {1, 2, 0};
  for (index k = 0; k < 3; ++k) {
    EXPECT_NEAR(d.w(k), expected_w[k], 1e-15);
    for (index r = 0; r < 3; ++r) {
      EXPECT_NEAR(std::fabs(d.u(r, k)), r == axis[k] ? 1.0 : 0.0, 1e-15) << r << ", " << k;
      // Flipping the sign of a u column and its v column together leaves the product unchanged, so
      // the line above ignores signs. The diagonal is positive, so the two signs must still agree.
      EXPECT_EQ(d.u(r, k), d.v(r, k)) << r << ", " << k;
    }
  }
}

TEST(svd, random_systems_are_reconstructed_sorted_and_orthonormal) {
  seeded_random random(20240611);
  const std::vector<std::vector<index>> shapes = {{9, 9}, {18, 9}, {40, 9}, {12, 12}, {24, 12}, {200, 12}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape[0] << " x " << shape[1]);
    const dense_matrix a = random_dense_matrix(random, shape[0], shape[1]);
    const svd d(a);
    EXPECT_TRUE(d.is_decomposed);
    EXPECT_LE(reconstruction_error(d, a), 1e-12 * frobenius_norm(a));
    for (index k = 0; k < shape[1]; ++k) {
      EXPECT_GE(d.w(k), 0.0);
      if (k > 0) { EXPECT_LE(d.w(k), d.w(k - 1)); }
    }
    EXPECT_LE(orthonormality_error(d.v), 1e-12);
    EXPECT_LE(orthonormality_error(d.u), 1e-12);
  }
}

TEST(svd, exact_dlt_system_has_its_null_vector_last) {
  // Six 3D points and their exact pixels under a known 3x4 projection.
  const double p[12] = {0.9, 0.1, 0.3, 0.2, -0.1, 1.1, 0.25, -0.3, 0.05, 0.1, 0.95, 4.0};
  const double points[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0.5}, {-0.5, 0.7, 0.3}};
  dense_matrix a(12, 12);
  for (index i = 0; i < 6; ++i) {
    const double x = points[i][0], y = points[i][1], z = points[i][2];
    const double w = p[8] * x + p[9] * y + p[10] * z + p[11];
    const double u = (p[0] * x + p[1] * y + p[2] * z + p[3]) / w;
    const double v = (p[4] * x + p[5] * y + p[6] * z + p[7]) / w;
    // Multiplying u = (row 0 of p)/(row 2 of p) out by its denominator gives an equation linear in
    // p, so this row times p is zero.
    const double row_u[12] = {x, y, z, 1, 0, 0, 0, 0, -u * x, -u * y, -u * z, -u};
    const double row_v[12] = {0, 0, 0, 0, x, y, z, 1, -v * x, -v * y, -v * z, -v};
    for (index c = 0; c < 12; ++c) {
      a(2 * i, c) = row_u[c];
      a(2 * i + 1, c) = row_v[c];
    }
  }
  const svd d(a);
  EXPECT_LE(d.w(11), 1e-12 * d.w(0));
  // A second value near zero would leave the null vector undetermined, and the comparison below
  // would mean nothing.
  EXPECT_GT(d.w(10), 1e-4 * d.w(0));
  double norm = 0.0;
  for (double x : p) norm += x * x;
  norm = std::sqrt(norm);
  // A null vector is known only up to scale and sign. Dividing p by its norm settles the scale,
  // and matching the last entry, 4.0 in p, settles the sign.
  const double sign = d.v(11, 11) * p[11] > 0 ? 1.0 : -1.0;
  for (index k = 0; k < 12; ++k) EXPECT_NEAR(sign * d.v(k, 11), p[k] / norm, 1e-10) << k;
}

TEST(svd, a_short_system_is_padded_with_zero_rows) {
  const svd d(from_rows({{3, 0, 0}, {0, 0, 4}}));
  // The 2 x 3 input gains one zero row, so U is 3 x 3.
  EXPECT_EQ(d.u.rows(), 3u);
  EXPECT_NEAR(d.w(0), 4.0, 1e-15);
  EXPECT_NEAR(d.w(1), 3.0, 1e-15);
  EXPECT_EQ(d.w(2), 0.0);
  EXPECT_NEAR(std::fabs(d.v(1, 2)), 1.0, 1e-15);  // the null vector: the missing axis
}

TEST(svd, values_that_do_not_converge_leave_the_flag_false) {
  dense_matrix a = dense_matrix::identity(3, 3);
  a(1, 2) = std::nan("");
  const svd d(a);
  EXPECT_FALSE(d.is_decomposed);
}

}  // namespace
}  // namespace oxel::calibration
