#pragma once

#include <algorithm>
#include <cmath>

#include "oxel/math/matrix.h"

namespace oxel::math {

namespace svd_detail {

// sqrt(a^2 + b^2) without destructive underflow or overflow.
inline double pythag(double a, double b) {
  const double abs_a = std::fabs(a), abs_b = std::fabs(b);
  if (abs_a > abs_b) {
    const double r = abs_b / abs_a;
    return abs_a * std::sqrt(1.0 + r * r);
  }
  if (abs_b == 0.0) return 0.0;
  const double r = abs_a / abs_b;
  return abs_b * std::sqrt(1.0 + r * r);
}

// |a| with the sign of b (b = 0 counts as positive).
inline double sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Columns p and q of m become (y c + z s, z c - y s) for each pair (y, z).
template <int R, int C>
void rotate_columns(matrix<R, C, double>& m, int p, int q, double c, double s) {
  for (int r = 0; r < R; ++r) {
    const double y = m(r, p), z = m(r, q);
    m(r, p) = y * c + z * s;
    m(r, q) = z * c - y * s;
  }
}

// The left-hand reflections of the Householder bidiagonalisation, kept in the
// lower part of `a` (rows >= cols), accumulated into U in place, from the
// diagonal `w` (read as w(i)). The step is the same in this fixed-size
// decomposition and in the calibration library's run-time-sized one.
template <class index_type, class matrix_type, class diagonal_type>
void accumulate_left_reflections(matrix_type& a, const diagonal_type& w, index_type rows, index_type cols) {
  for (index_type i = cols; i-- > 0;) {
    const index_type l = i + 1;
    double g = w(i);
    for (index_type j = l; j < cols; ++j) a(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (index_type j = l; j < cols; ++j) {
        double s = 0.0;
        for (index_type k = l; k < rows; ++k) s += a(k, i) * a(k, j);
        const double f = (s / a(i, i)) * g;
        for (index_type k = i; k < rows; ++k) a(k, j) += f * a(k, i);
      }
      for (index_type j = i; j < rows; ++j) a(j, i) *= g;
    } else {
      for (index_type j = i; j < rows; ++j) a(j, i) = 0.0;
    }
    a(i, i) += 1.0;
  }
}

}  // namespace svd_detail

// Singular value decomposition A = U diag(w) V^T of a small M x N matrix of
// doubles (M >= N), held entirely in the object: `u` holds A until
// decompose() replaces it with U.
// Apart from the calibration library's svd: sizes fixed when compiled, no allocation, for small matrices.
template <int M, int N>
class svd {
  static_assert(M >= N, "the decomposition needs at least as many rows as columns");

 public:
  explicit svd(const matrix<M, N, double>& a) : u(a) {}

  // Golub-Reinsch: Householder bidiagonalisation, then implicit-shift QR
  // sweeps (at most 30 per value; a value that has not converged by then is
  // left as it stands). Sets `done` in every case.
  void decompose();

  // Singular values in decreasing order, the columns of U and V following
  // them (a Shell sort: for N <= 4 equal values keep their order); a column
  // pair of U and V with more than (M + N) / 2 negative entries is negated.
  void sort();

  // The least-squares solution V D U^T b, D_j = 1 / w_j for w_j above the
  // threshold and 0 otherwise.
  vector<N, double> solve(const vector<M, double>& b, double threshold) const;

  // V D U^T with the same D.
  matrix<N, M, double> pseudo_inverse(double threshold) const;

  bool done = false;
  matrix<M, N, double> u;
  vector<N, double> w;
  matrix<N, N, double> v;

 private:
  static constexpr int max_sweeps = 30;

  bool negligible(double x) const { return std::fabs(x) + anorm_ == anorm_; }
  void bidiagonalise();
  void accumulate_v();
  void accumulate_u();
  void cancel(int l, int k);
  void qr_sweep(int l, int k);
  void diagonalise();

  vector<N, double> e_;  // superdiagonal of the bidiagonal form, e_0 = 0
  double anorm_ = 0.0;
};

template <int M, int N>
void svd<M, N>::decompose() {
  e_ = vector<N, double>();
  anorm_ = 0.0;
  bidiagonalise();
  accumulate_v();
  accumulate_u();
  diagonalise();
  done = true;
}

// Householder reduction to upper bidiagonal form: a left reflection on each
// column, then a right reflection on the rest of its row.
template <int M, int N>
void svd<M, N>::bidiagonalise() {
  auto& a = u;
  double g = 0.0, scale = 0.0;
  for (int i = 0; i < N; ++i) {
    const int l = i + 1;
    e_[i] = scale * g;
    g = scale = 0.0;
    double s = 0.0;
    for (int k = i; k < M; ++k) scale += std::fabs(a(k, i));
    if (scale != 0.0) {
      for (int k = i; k < M; ++k) {
        a(k, i) /= scale;
        s += a(k, i) * a(k, i);
      }
      double f = a(i, i);
      g = -svd_detail::sign(std::sqrt(s), f);
      const double h = f * g - s;
      a(i, i) = f - g;
      for (int j = l; j < N; ++j) {
        double sum = 0.0;
        for (int k = i; k < M; ++k) sum += a(k, i) * a(k, j);
        f = sum / h;
        for (int k = i; k < M; ++k) a(k, j) += f * a(k, i);
      }
      for (int k = i; k < M; ++k) a(k, i) *= scale;
    }
    w[i] = scale * g;
    g = scale = s = 0.0;
    if (i < N - 1) {
      for (int k = l; k < N; ++k) scale += std::fabs(a(i, k));
      if (scale != 0.0) {
        for (int k = l; k < N; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        const double f = a(i, l);
        g = -svd_detail::sign(std::sqrt(s), f);
        const double h = f * g - s;
        a(i, l) = f - g;
        double r[N] = {};
        for (int k = l; k < N; ++k) r[k] = a(i, k) / h;
        for (int j = l; j < M; ++j) {
          double sum = 0.0;
          for (int k = l; k < N; ++k) sum += a(j, k) * a(i, k);
          for (int k = l; k < N; ++k) a(j, k) += sum * r[k];
        }
        for (int k = l; k < N; ++k) a(i, k) *= scale;
      }
    }
    anorm_ = std::max(anorm_, std::fabs(w[i]) + std::fabs(e_[i]));
  }
}

// The right-hand transformations, accumulated into V.
template <int M, int N>
void svd<M, N>::accumulate_v() {
  const auto& a = u;
  double g = 0.0;
  for (int i = N - 1; i >= 0; --i) {
    const int l = i + 1;
    if (i < N - 1) {
      if (g != 0.0) {
        // Two divisions, against underflow.
        for (int j = l; j < N; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j < N; ++j) {
          double s = 0.0;
          for (int k = l; k < N; ++k) s += a(i, k) * v(k, j);
          for (int k = l; k < N; ++k) v(k, j) += s * v(k, i);
        }
      }
      for (int j = l; j < N; ++j) v(i, j) = v(j, i) = 0.0;
    }
    v(i, i) = 1.0;
    g = e_[i];
  }
}

// The left-hand transformations, accumulated into U in place of A.
template <int M, int N>
void svd<M, N>::accumulate_u() {
  svd_detail::accumulate_left_reflections(u, [this](int i) { return w[i]; }, M, N);
}

// Zeroes e_l by rotations when w_(l-1) is negligible, in the published form:
// each e_i is multiplied by the running cosine and the pass ends at the first
// negligible term.
template <int M, int N>
void svd<M, N>::cancel(int l, int k) {
  double c = 0.0, s = 1.0;
  const int nm = l - 1;
  for (int i = l; i <= k; ++i) {
    const double f = s * e_[i];
    e_[i] = c * e_[i];
    if (negligible(f)) break;
    const double g = w[i];
    const double h = svd_detail::pythag(f, g);
    w[i] = h;
    c = g / h;
    s = -f / h;
    svd_detail::rotate_columns(u, nm, i, c, s);
  }
}

// One implicit-shift QR sweep over l..k, shifted from the trailing 2x2 block.
template <int M, int N>
void svd<M, N>::qr_sweep(int l, int k) {
  using svd_detail::pythag;
  double x = w[l];
  const int nm = k - 1;
  double y = w[nm];
  double z = w[k];
  double g = e_[nm];
  double h = e_[k];
  double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
  g = pythag(f, 1.0);
  f = ((x - z) * (x + z) + h * ((y / (f + svd_detail::sign(g, f))) - h)) / x;
  double c = 1.0, s = 1.0;
  for (int j = l; j <= nm; ++j) {
    const int i = j + 1;
    g = e_[i];
    y = w[i];
    h = s * g;
    g = c * g;
    z = pythag(f, h);
    e_[j] = z;
    c = f / z;
    s = h / z;
    f = x * c + g * s;
    g = g * c - x * s;
    h = y * s;
    y *= c;
    svd_detail::rotate_columns(v, j, i, c, s);
    z = pythag(f, h);
    w[j] = z;
    if (z != 0.0) {
      c = f / z;
      s = h / z;
    }
    f = c * g + s * y;
    x = c * y - s * g;
    svd_detail::rotate_columns(u, j, i, c, s);
  }
  e_[l] = 0.0;
  e_[k] = f;
  w[k] = x;
}

// Diagonalises the bidiagonal form, the last value first.
template <int M, int N>
void svd<M, N>::diagonalise() {
  for (int k = N - 1; k >= 0; --k) {
    for (int sweeps = 0;; ++sweeps) {
      int l = k;
      bool needs_cancellation = true;
      for (; l >= 0; --l) {
        // e_0 is always 0; stopping at l = 0 also keeps a NaN norm from reading w_(-1).
        if (l == 0 || negligible(e_[l])) {
          needs_cancellation = false;
          break;
        }
        if (negligible(w[l - 1])) break;
      }
      if (needs_cancellation) cancel(l, k);
      if (l == k) {
        if (w[k] < 0.0) {
          w[k] = -w[k];
          for (int j = 0; j < N; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      if (sweeps == max_sweeps) break;  // not converged: left as it stands
      qr_sweep(l, k);
    }
  }
}

template <int M, int N>
void svd<M, N>::sort() {
  int gap = 1;
  do {
    gap = gap * 3 + 1;
  } while (gap <= N);
  do {
    gap /= 3;
    for (int i = gap; i < N; ++i) {
      const double value = w[i];
      const vector<M, double> u_column = u.get_column(i);
      const vector<N, double> v_column = v.get_column(i);
      int j = i;
      // A value moves past values strictly smaller than it.
      while (w[j - gap] < value) {
        w[j] = w[j - gap];
        for (int r = 0; r < M; ++r) u(r, j) = u(r, j - gap);
        for (int r = 0; r < N; ++r) v(r, j) = v(r, j - gap);
        j -= gap;
        if (j < gap) break;
      }
      w[j] = value;
      for (int r = 0; r < M; ++r) u(r, j) = u_column[r];
      for (int r = 0; r < N; ++r) v(r, j) = v_column[r];
    }
  } while (gap > 1);
  for (int k = 0; k < N; ++k) {
    int negatives = 0;
    for (int r = 0; r < M; ++r) negatives += u(r, k) < 0.0;
    for (int r = 0; r < N; ++r) negatives += v(r, k) < 0.0;
    if (negatives > (M + N) / 2) {
      for (int r = 0; r < M; ++r) u(r, k) = -u(r, k);
      for (int r = 0; r < N; ++r) v(r, k) = -v(r, k);
    }
  }
}

template <int M, int N>
vector<N, double> svd<M, N>::solve(const vector<M, double>& b, double threshold) const {
  vector<N, double> t = u.transpose_transform(b);
  for (int j = 0; j < N; ++j) t[j] = w[j] > threshold ? t[j] / w[j] : 0.0;
  return v.transform(t);
}

template <int M, int N>
matrix<N, M, double> svd<M, N>::pseudo_inverse(double threshold) const {
  matrix<N, M, double> result = matrix<N, M, double>::zero();
  for (int j = 0; j < N; ++j) {
    if (!(w[j] > threshold)) continue;
    const double inverse = 1.0 / w[j];
    for (int r = 0; r < N; ++r) {
      const double scaled = v(r, j) * inverse;
      for (int c = 0; c < M; ++c) result(r, c) += scaled * u(c, j);
    }
  }
  return result;
}

}  // namespace oxel::math
