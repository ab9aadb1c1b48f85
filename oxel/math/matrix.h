#pragma once

#include <type_traits>

#include "oxel/assert.h"
#include "oxel/math/vector.h"

namespace oxel::math {

template <int R, int C, typename T>
class matrix;

namespace detail {
// Crout LU with implicit partial pivoting, one solve per identity column;
// `regular` (optional) turns false when a pivot had to be replaced.
matrix<4, 4, double> inverse_lu(const matrix<4, 4, double>& m, bool* regular);
}  // namespace detail

// R x C values stored row-major: element (r, c) is value r * C + c. A 3x4
// matrix is a linear part followed by a translation column; a 4x4 matrix is a
// homogeneous transform acting on column vectors.
template <int R, int C, typename T>
class matrix {
  static_assert(R >= 1 && C >= 1, "a matrix has at least one row and one column");

 public:
  using value_type = T;
  static constexpr int rows = R;
  static constexpr int columns = C;

  // Ones on the main diagonal, zeros elsewhere: the identity of a square
  // matrix, [I | 0] for a 3x4 matrix.
  constexpr matrix() : values_{} { set_identity(); }

  template <typename... A>
    requires(sizeof...(A) == R * C && R * C > 1 && (std::is_convertible_v<A, T> && ...))
  constexpr matrix(A... values) : values_{static_cast<T>(values)...} {}

  // [rotation | translation], completed with the row (0, 0, 0, 1) for 4x4.
  constexpr matrix(const matrix<3, 3, T>& rotation, const vector<3, T>& translation)
    requires(C == 4 && (R == 3 || R == 4))
      : matrix() {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) (*this)(r, c) = rotation(r, c);
      (*this)(r, 3) = translation[r];
    }
  }

  static constexpr matrix zero() {
    matrix m;
    for (int i = 0; i < R * C; ++i) m.values_[i] = T(0);
    return m;
  }
  static constexpr matrix identity() { return matrix(); }

  constexpr void set_identity() {
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) values_[r * C + c] = T(r == c ? 1 : 0);
  }

  template <typename... A>
    requires(R == C && sizeof...(A) == R)
  static constexpr matrix diagonal(A... d) {
    const T values[R] = {static_cast<T>(d)...};
    matrix m = zero();
    for (int i = 0; i < R; ++i) m(i, i) = values[i];
    return m;
  }

  static constexpr matrix scaling(const T& sx, const T& sy, const T& sz)
    requires(R == 4 && C == 4)
  {
    return diagonal(sx, sy, sz, T(1));
  }

  static constexpr matrix translation(const T& tx, const T& ty, const T& tz)
    requires(C == 4 && (R == 3 || R == 4))
  {
    matrix m;
    m(0, 3) = tx;
    m(1, 3) = ty;
    m(2, 3) = tz;
    return m;
  }

  // Rows 0 to 2 from the 3x4 block, row 3 the given vector.
  static constexpr matrix from_3x4(const matrix<3, 4, T>& block, const vector<4, T>& last_row)
    requires(R == 4 && C == 4)
  {
    matrix m;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) m(r, c) = block(r, c);
    for (int c = 0; c < 4; ++c) m(3, c) = last_row[c];
    return m;
  }

  constexpr T& operator()(int r, int c) { return values_[r * C + c]; }
  constexpr const T& operator()(int r, int c) const { return values_[r * C + c]; }
  constexpr T* data() { return values_; }
  constexpr const T* data() const { return values_; }

  constexpr matrix<C, R, T> transpose() const {
    matrix<C, R, T> t;
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) t(c, r) = (*this)(r, c);
    return t;
  }

  // M v: row r dotted with v gives component r.
  constexpr vector<R, T> transform(const vector<C, T>& v) const {
    vector<R, T> result;
    for (int r = 0; r < R; ++r) {
      T sum = (*this)(r, 0) * v[0];
      for (int c = 1; c < C; ++c) sum += (*this)(r, c) * v[c];
      result[r] = sum;
    }
    return result;
  }

  // M^T b, without forming the transpose.
  constexpr vector<C, T> transpose_transform(const vector<R, T>& b) const {
    vector<C, T> result;
    for (int c = 0; c < C; ++c) {
      T sum = (*this)(0, c) * b[0];
      for (int r = 1; r < R; ++r) sum += (*this)(r, c) * b[r];
      result[c] = sum;
    }
    return result;
  }

  // (p, 1) through the matrix; a 4x4 matrix divides by the resulting w
  // without a guard (w = 0 gives infinite or NaN components).
  constexpr vector<3, T> transform_point(const vector<3, T>& p) const
    requires(C == 4 && (R == 3 || R == 4))
  {
    vector<3, T> result;
    for (int r = 0; r < 3; ++r)
      result[r] = (*this)(r, 0) * p[0] + (*this)(r, 1) * p[1] + (*this)(r, 2) * p[2] + (*this)(r, 3);
    if constexpr (R == 4) {
      const T w = (*this)(3, 0) * p[0] + (*this)(3, 1) * p[1] + (*this)(3, 2) * p[2] + (*this)(3, 3);
      for (int r = 0; r < 3; ++r) result[r] = result[r] / w;
    }
    return result;
  }

  // Only the upper 3x3 part: no translation, no division.
  constexpr vector<3, T> transform_vector(const vector<3, T>& v) const
    requires(C == 4 && (R == 3 || R == 4))
  {
    vector<3, T> result;
    for (int r = 0; r < 3; ++r)
      result[r] = (*this)(r, 0) * v[0] + (*this)(r, 1) * v[1] + (*this)(r, 2) * v[2];
    return result;
  }

  // (x, y, 1) through a 3x3 matrix, divided by the third component without a guard.
  constexpr vector<2, T> transform_homogeneous(const vector<2, T>& p) const
    requires(R == 3 && C == 3)
  {
    const vector<3, T> h = transform(vector<3, T>(p[0], p[1], T(1)));
    return vector<2, T>(h[0] / h[2], h[1] / h[2]);
  }

  constexpr vector<C, T> get_row(int i) const { return vector<C, T>::from_data(values_ + i * C); }

  constexpr vector<R, T> get_column(int j) const {
    vector<R, T> column;
    for (int r = 0; r < R; ++r) column[r] = (*this)(r, j);
    return column;
  }

  // The first three elements of column j.
  constexpr vector<3, T> get_column3(int j) const
    requires(R >= 3)
  {
    return vector<3, T>((*this)(0, j), (*this)(1, j), (*this)(2, j));
  }

  // Element (r, c) of the result is flat value (row + r) * 4 + column + c;
  // callers pass (0, 0). Offsets that would read past the 16 values are refused.
  matrix<3, 4, T> get_block3x4(int row, int column) const
    requires(R == 4 && C == 4)
  {
    matrix<3, 4, T> block;
    if (!OXEL_ASSERT(row >= 0 && column >= 0 && row * 4 + column <= 4)) return block;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) block(r, c) = values_[(row + r) * 4 + column + c];
    return block;
  }

  // The 3x3 block whose top-left element is (row, column).
  matrix<3, 3, T> get_sub_matrix3(int row, int column) const
    requires(R == 4 && C == 4)
  {
    matrix<3, 3, T> block;
    if (!OXEL_ASSERT(row >= 0 && row <= 1 && column >= 0 && column <= 1)) return block;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) block(r, c) = (*this)(row + r, column + c);
    return block;
  }

  // The 12 values followed by the row (0, 0, 0, 1).
  constexpr matrix<4, 4, T> to_matrix4() const
    requires(R == 3 && C == 4)
  {
    matrix<4, 4, T> m;
    for (int i = 0; i < 12; ++i) m.data()[i] = values_[i];
    return m;
  }

  // The 16 values transposed, the order GL expects (and gives back).
  constexpr matrix to_column_major() const
    requires(R == 4 && C == 4)
  {
    return transpose();
  }

  // Expanded along the first row.
  constexpr T determinant() const
    requires(R == C && R <= 3)
  {
    const matrix& m = *this;
    if constexpr (R == 1) {
      return m(0, 0);
    } else if constexpr (R == 2) {
      return m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    } else {
      return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
             m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
             m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    }
  }

  // Writes the cofactor matrix (C_ij = (-1)^(i+j) minor_ij) and returns the
  // determinant expanded along the first column.
  constexpr T cofactors(matrix& out) const
    requires(R == 3 && C == 3)
  {
    const matrix& m = *this;
    for (int i = 0; i < 3; ++i) {
      const int r0 = i == 0 ? 1 : 0, r1 = i == 2 ? 1 : 2;
      for (int j = 0; j < 3; ++j) {
        const int c0 = j == 0 ? 1 : 0, c1 = j == 2 ? 1 : 2;
        const T minor = m(r0, c0) * m(r1, c1) - m(r0, c1) * m(r1, c0);
        out(i, j) = ((i + j) % 2 == 0) ? minor : -minor;
      }
    }
    return m(0, 0) * out(0, 0) + m(1, 0) * out(1, 0) + m(2, 0) * out(2, 0);
  }

  // 2x2 and 3x3: adjugate over the determinant, the zero matrix when the
  // determinant is exactly 0 (a NaN determinant still divides). 4x4: pivoted
  // LU; a singular matrix gives huge or infinite values and no report.
  matrix inverse() const
    requires(R == C && R >= 2 && R <= 4)
  {
    bool regular = true;
    return inverse(regular);
  }

  // As inverse(); `regular` tells whether the input was invertible (a zero
  // determinant, or a vanishing pivot for 4x4).
  matrix inverse(bool& regular) const
    requires(R == C && R >= 2 && R <= 4)
  {
    const matrix& m = *this;
    if constexpr (R == 2) {
      const T det = determinant();
      regular = !(det == T(0));
      if (!regular) return zero();
      return matrix(m(1, 1) / det, -m(0, 1) / det, -m(1, 0) / det, m(0, 0) / det);
    } else if constexpr (R == 3) {
      const T det = determinant();
      regular = !(det == T(0));
      if (!regular) return zero();
      matrix c;
      cofactors(c);
      const T inv = T(1) / det;
      matrix result;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) result(i, j) = c(j, i) * inv;
      return result;
    } else {
      static_assert(std::is_same_v<T, double>, "the 4x4 inverse is built for doubles");
      return detail::inverse_lu(*this, &regular);
    }
  }

  // Inverse of a rigid or affine transform: inverse of the 3x3 block and
  // translation -(inverse x t), last row (0, 0, 0, 1).
  matrix inverse_affine() const
    requires(R == 4 && C == 4)
  {
    const matrix<3, 3, T> linear = get_sub_matrix3(0, 0).inverse();
    const vector<3, T> t = linear.transform(get_column3(3));
    return matrix(linear, -t);
  }

  constexpr matrix& operator+=(const matrix& o) {
    for (int i = 0; i < R * C; ++i) values_[i] += o.values_[i];
    return *this;
  }
  constexpr matrix& operator-=(const matrix& o) {
    for (int i = 0; i < R * C; ++i) values_[i] -= o.values_[i];
    return *this;
  }
  constexpr matrix& operator*=(const std::type_identity_t<T>& s) {
    for (int i = 0; i < R * C; ++i) values_[i] *= s;
    return *this;
  }
  // this = this x other, formed in a temporary first.
  constexpr matrix& operator*=(const matrix<C, C, T>& other) { return *this = *this * other; }

  // Every entry times 1 / s; a divisor equal to 0 gives the zero matrix.
  constexpr matrix& operator/=(const std::type_identity_t<T>& s) {
    if (s == T(0)) return *this = zero();
    return *this *= T(1) / s;
  }

  // Every entry times 1 / s; a divisor equal to 0 or NaN gives the zero matrix.
  constexpr matrix operator/(const std::type_identity_t<T>& s) const {
    if (s == T(0) || !(s == s)) return zero();
    matrix r(*this);
    return r *= T(1) / s;
  }

  constexpr matrix operator-() const {
    matrix r;
    for (int i = 0; i < R * C; ++i) r.values_[i] = -values_[i];
    return r;
  }

  friend constexpr bool operator==(const matrix& a, const matrix& b) {
    for (int i = 0; i < R * C; ++i)
      if (!(a.values_[i] == b.values_[i])) return false;
    return true;
  }

 private:
  T values_[R * C];
};

template <int R, int C, typename T>
constexpr matrix<R, C, T> operator+(const matrix<R, C, T>& a, const matrix<R, C, T>& b) {
  matrix<R, C, T> r(a);
  return r += b;
}

template <int R, int C, typename T>
constexpr matrix<R, C, T> operator-(const matrix<R, C, T>& a, const matrix<R, C, T>& b) {
  matrix<R, C, T> r(a);
  return r -= b;
}

template <int R, int C, typename T>
constexpr matrix<R, C, T> operator*(const matrix<R, C, T>& m, const std::type_identity_t<T>& s) {
  matrix<R, C, T> r(m);
  return r *= s;
}

template <int R, int C, typename T>
constexpr matrix<R, C, T> operator*(const std::type_identity_t<T>& s, const matrix<R, C, T>& m) {
  return m * s;
}

// Row i of a times column j of b, summed in index order.
template <int R, int K, int C, typename T>
constexpr matrix<R, C, T> operator*(const matrix<R, K, T>& a, const matrix<K, C, T>& b) {
  matrix<R, C, T> result;
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      T sum = a(r, 0) * b(0, c);
      for (int k = 1; k < K; ++k) sum += a(r, k) * b(k, c);
      result(r, c) = sum;
    }
  return result;
}

// A pose (3x3 block and translation column) right-multiplied by a rotation:
// the block becomes block x r and the translation stays, as P x [r 0; 0 1]
// for P read as the top rows of an affine 4x4 matrix.
template <typename T>
constexpr matrix<3, 4, T> operator*(const matrix<3, 4, T>& pose, const matrix<3, 3, T>& r) {
  matrix<3, 4, T> result;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) result(k, j) = pose(k, 0) * r(0, j) + pose(k, 1) * r(1, j) + pose(k, 2) * r(2, j);
    result(k, 3) = pose(k, 3);
  }
  return result;
}

// The row vector v times M (equal to M^T v).
template <int R, int C, typename T>
constexpr vector<C, T> operator*(const vector<R, T>& v, const matrix<R, C, T>& m) {
  return m.transpose_transform(v);
}

// a b^T: element (i, j) is a_i b_j.
template <int N, typename T>
constexpr matrix<N, N, T> outer_product(const vector<N, T>& a, const vector<N, T>& b) {
  matrix<N, N, T> m;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) m(i, j) = a[i] * b[j];
  return m;
}

// Column 3 of a 4x4 transform: its translation.
template <typename T>
constexpr vector<3, T> matrix_get_translation(const matrix<4, 4, T>& m) {
  return m.get_column3(3);
}

}  // namespace oxel::math
