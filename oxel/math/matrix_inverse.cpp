#include <algorithm>
#include <cmath>
#include <utility>

#include "oxel/math/matrix.h"

namespace oxel::math::detail {

namespace {

constexpr int n = 4;
// Pivots smaller than this are replaced by it, so a singular matrix yields
// huge values instead of a division by zero.
constexpr double tiny_pivot = 2.220446049250313e-16;

struct lu_decomposition {
  double a[n][n];
  int pivot_row[n];
  bool regular = true;
};

// Crout's method with implicit (row-scaled) partial pivoting.
void decompose(const matrix<4, 4, double>& m, lu_decomposition& lu) {
  double scale[n];
  for (int i = 0; i < n; ++i) {
    double largest = 0.0;
    for (int j = 0; j < n; ++j) {
      lu.a[i][j] = m(i, j);
      largest = std::max(largest, std::fabs(m(i, j)));
    }
    scale[i] = 1.0 / largest;  // an all-zero row gives an infinite scale
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = lu.a[i][j];
      for (int k = 0; k < i; ++k) sum -= lu.a[i][k] * lu.a[k][j];
      lu.a[i][j] = sum;
    }
    double biggest = 0.0;
    int chosen = j;  // kept when every candidate compares as NaN
    for (int i = j; i < n; ++i) {
      double sum = lu.a[i][j];
      for (int k = 0; k < j; ++k) sum -= lu.a[i][k] * lu.a[k][j];
      lu.a[i][j] = sum;
      const double merit = scale[i] * std::fabs(sum);
      if (merit >= biggest) {
        biggest = merit;
        chosen = i;
      }
    }
    if (chosen != j) {
      for (int k = 0; k < n; ++k) std::swap(lu.a[chosen][k], lu.a[j][k]);
      std::swap(scale[chosen], scale[j]);
    }
    lu.pivot_row[j] = chosen;
    const double magnitude = std::fabs(lu.a[j][j]);
    if (magnitude < tiny_pivot) {
      lu.a[j][j] = tiny_pivot;
      lu.regular = false;
    } else if (!(magnitude == magnitude)) {
      lu.regular = false;
    }
    for (int i = j + 1; i < n; ++i) lu.a[i][j] /= lu.a[j][j];
  }
}

// Solves L U x = b in place, applying the recorded row swaps.
void solve(const lu_decomposition& lu, double b[n]) {
  int first_nonzero = -1;
  for (int i = 0; i < n; ++i) {
    const int p = lu.pivot_row[i];
    double sum = b[p];
    b[p] = b[i];
    if (first_nonzero >= 0) {
      for (int k = first_nonzero; k < i; ++k) sum -= lu.a[i][k] * b[k];
    } else if (sum != 0.0) {
      first_nonzero = i;
    }
    b[i] = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int k = i + 1; k < n; ++k) sum -= lu.a[i][k] * b[k];
    b[i] = sum / lu.a[i][i];
  }
}

}  // namespace

matrix<4, 4, double> inverse_lu(const matrix<4, 4, double>& m, bool* regular) {
  lu_decomposition lu;
  decompose(m, lu);
  matrix<4, 4, double> result;
  for (int c = 0; c < n; ++c) {
    double column[n] = {0.0, 0.0, 0.0, 0.0};
    column[c] = 1.0;
    solve(lu, column);
    for (int r = 0; r < n; ++r) result(r, c) = column[r];
  }
  if (regular) *regular = lu.regular;
  return result;
}

}  // namespace oxel::math::detail
