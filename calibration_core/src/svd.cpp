#include "oxel/calibration/svd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "oxel/math/svd.h"

namespace oxel::calibration {

namespace {

using index = std::uint64_t;

// The fixed-size decomposition's safe sqrt(a^2 + b^2) and sign transfer.
using math::svd_detail::pythag;
using math::svd_detail::sign;

dense_matrix padded_to_square(const dense_matrix& a) {
  if (a.rows() >= a.cols()) return a;
  dense_matrix padded(a.cols(), a.cols());
  for (index r = 0; r < a.rows(); ++r)
    for (index c = 0; c < a.cols(); ++c) padded(r, c) = a(r, c);
  return padded;
}

// Unchecked row-major access to a dense matrix whose indices the
// decomposition keeps in range: the inner loops then run without the
// matrix's per-element guards.
struct raw_view {
  explicit raw_view(dense_matrix& m) : data(m.data()), row_count(m.rows()), cols(m.cols()) {}
  double& operator()(index r, index c) const { return data[r * cols + c]; }
  index rows() const { return row_count; }

  double* data;
  index row_count;
  index cols;
};

// Columns i and j of m over its rows, turned by the rotation (c, s).
void rotate_columns(const raw_view& m, index i, index j, double c, double s) {
  for (index r = 0; r < m.rows(); ++r) {
    const double x = m(r, i), z = m(r, j);
    m(r, i) = x * c + z * s;
    m(r, j) = z * c - x * s;
  }
}

}  // namespace

svd::svd(const dense_matrix& a) : u(padded_to_square(a)) {
  w = u.make_column_space_vector();
  v = u.make_column_identity();
  decompose();
  reorder();
}

void svd::decompose() {
  const index m = u.rows(), n = u.cols();
  if (n == 0) {
    is_decomposed = true;
    return;
  }
  std::vector<double> e_values(n, 0.0);
  const auto e = [&e_values](index i) -> double& { return e_values[i]; };
  const raw_view u(this->u), v(this->v);
  double* const w_values = this->w.data();
  const auto w = [w_values](index i) -> double& { return w_values[i]; };
  const auto negligible = [](double x, double anorm) { return std::fabs(x) + anorm == anorm; };

  // Householder reduction to bidiagonal form: w the diagonal, e the superdiagonal.
  double g = 0.0, scale = 0.0, anorm = 0.0;
  index l = 0;
  for (index i = 0; i < n; ++i) {
    l = i + 1;
    e(i) = scale * g;
    g = scale = 0.0;
    double s = 0.0;
    if (i < m) {
      for (index k = i; k < m; ++k) scale += std::fabs(u(k, i));
      if (scale != 0.0) {
        for (index k = i; k < m; ++k) {
          u(k, i) /= scale;
          s += u(k, i) * u(k, i);
        }
        double f = u(i, i);
        g = -sign(std::sqrt(s), f);
        const double h = f * g - s;
        u(i, i) = f - g;
        for (index j = l; j < n; ++j) {
          s = 0.0;
          for (index k = i; k < m; ++k) s += u(k, i) * u(k, j);
          f = s / h;
          for (index k = i; k < m; ++k) u(k, j) += f * u(k, i);
        }
        for (index k = i; k < m; ++k) u(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = s = scale = 0.0;
    if (i < m && i != n - 1) {
      for (index k = l; k < n; ++k) scale += std::fabs(u(i, k));
      if (scale != 0.0) {
        for (index k = l; k < n; ++k) {
          u(i, k) /= scale;
          s += u(i, k) * u(i, k);
        }
        const double f = u(i, l);
        g = -sign(std::sqrt(s), f);
        const double h = f * g - s;
        u(i, l) = f - g;
        for (index k = l; k < n; ++k) e(k) = u(i, k) / h;
        for (index j = l; j < m; ++j) {
          s = 0.0;
          for (index k = l; k < n; ++k) s += u(j, k) * u(i, k);
          for (index k = l; k < n; ++k) u(j, k) += s * e(k);
        }
        for (index k = l; k < n; ++k) u(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(w(i)) + std::fabs(e(i)));
  }

  // The right-hand reflections, accumulated into v.
  for (index i = n; i-- > 0;) {
    if (i < n - 1) {
      if (g != 0.0) {
        for (index j = l; j < n; ++j) v(j, i) = (u(i, j) / u(i, l)) / g;
        for (index j = l; j < n; ++j) {
          double s = 0.0;
          for (index k = l; k < n; ++k) s += u(i, k) * v(k, j);
          for (index k = l; k < n; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (index j = l; j < n; ++j) v(i, j) = v(j, i) = 0.0;
    }
    v(i, i) = 1.0;
    g = e(i);
    l = i;
  }

  // The left-hand reflections, accumulated into u (which needs m >= n).
  math::svd_detail::accumulate_left_reflections(u, w, m, n);

  // Diagonalisation of the bidiagonal form, one value at a time from the bottom.
  constexpr int max_sweeps = 30;
  for (index k = n; k-- > 0;) {
    for (int sweeps = 0;; ++sweeps) {
      // Split at a negligible superdiagonal entry, or cancel one above a
      // negligible diagonal entry (e(0) always counts as negligible).
      bool cancel = true;
      for (l = k;; --l) {
        if (l == 0 || negligible(e(l), anorm)) {
          cancel = false;
          break;
        }
        if (negligible(w(l - 1), anorm)) break;
      }
      if (cancel) {
        double c = 0.0, s = 1.0;
        for (index i = l; i <= k; ++i) {
          const double f = s * e(i);
          if (negligible(f, anorm)) continue;
          g = w(i);
          const double h = pythag(f, g);
          w(i) = h;
          c = g / h;
          s = -f / h;
          rotate_columns(u, l - 1, i, c, s);
        }
      }
      double z = w(k);
      if (l == k) {
        if (z < 0.0) {
          w(k) = -z;
          for (index j = 0; j < n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (sweeps == max_sweeps) return;

      // Shift from the bottom 2 x 2 minor, then chase the bulge down.
      double x = w(l), y = w(k - 1);
      g = e(k - 1);
      double h = e(k);
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
      double c = 1.0, s = 1.0;
      for (index j = l; j < k; ++j) {
        const index i = j + 1;
        g = e(i);
        y = w(i);
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        e(j) = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        rotate_columns(v, j, i, c, s);
        z = pythag(f, h);
        w(j) = z;
        if (z != 0.0) {
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        rotate_columns(u, j, i, c, s);
      }
      e(l) = 0.0;
      e(k) = f;
      w(k) = x;
    }
  }
  is_decomposed = true;
}

void svd::reorder() {
  const index m = u.rows(), n = u.cols();
  if (n == 0) return;
  std::vector<double> saved_u(m), saved_v(n);
  const raw_view u(this->u), v(this->v);
  double* const w_values = this->w.data();
  const auto w = [w_values](index i) -> double& { return w_values[i]; };
  // Shell sort, decreasing, with the gaps 1, 4, 13, ... below n.
  index inc = 1;
  while (inc <= n) inc = 3 * inc + 1;
  do {
    inc /= 3;
    for (index i = inc; i < n; ++i) {
      const double saved_w = w(i);
      for (index r = 0; r < m; ++r) saved_u[r] = u(r, i);
      for (index r = 0; r < n; ++r) saved_v[r] = v(r, i);
      index j = i;
      while (w(j - inc) < saved_w) {
        w(j) = w(j - inc);
        for (index r = 0; r < m; ++r) u(r, j) = u(r, j - inc);
        for (index r = 0; r < n; ++r) v(r, j) = v(r, j - inc);
        j -= inc;
        if (j < inc) break;
      }
      w(j) = saved_w;
      for (index r = 0; r < m; ++r) u(r, j) = saved_u[r];
      for (index r = 0; r < n; ++r) v(r, j) = saved_v[r];
    }
  } while (inc > 1);

  // A pair of columns with more negative entries than half of m + n is negated.
  for (index k = 0; k < n; ++k) {
    index negative = 0;
    for (index r = 0; r < m; ++r) negative += u(r, k) < 0.0;
    for (index r = 0; r < n; ++r) negative += v(r, k) < 0.0;
    if (negative > (m + n) / 2) {
      for (index r = 0; r < m; ++r) u(r, k) = -u(r, k);
      for (index r = 0; r < n; ++r) v(r, k) = -v(r, k);
    }
  }
}

}  // namespace oxel::calibration
