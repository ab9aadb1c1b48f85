#pragma once

#include "oxel/math/matrix.h"

namespace oxel::math {

// Product of two 3x4 affine transforms, each taken as a 4x4 with the last
// row (0, 0, 0, 1).
inline matrix<3, 4, double> affine_multiply(const matrix<3, 4, double>& a, const matrix<3, 4, double>& b) {
  matrix<3, 4, double> out = matrix<3, 4, double>::zero();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = c == 3 ? a(r, 3) : 0.0;
      for (int k = 0; k < 3; ++k) sum += a(r, k) * b(k, c);
      out(r, c) = sum;
    }
  }
  return out;
}

// All twelve entries times s.
inline matrix<3, 4, double> affine_scale(const matrix<3, 4, double>& a, double s) { return a * s; }

// The 3x3 block of a 3x4 transform.
inline matrix<3, 3, double> linear_part(const matrix<3, 4, double>& a) {
  matrix<3, 3, double> out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = a(r, c);
  return out;
}

// Inverse of a 3x4 affine transform: the inverse 3x3 block and -(inverse x t).
inline matrix<3, 4, double> affine_inverse(const matrix<3, 4, double>& a) {
  const matrix<3, 3, double> linear = linear_part(a).inverse();
  const vector<3, double> t = linear.transform(a.get_column(3));
  return matrix<3, 4, double>(linear, -t);
}

// The upper three rows of a 4x4 matrix.
inline matrix<3, 4, double> upper_rows(const matrix<4, 4, double>& m) { return m.get_block3x4(0, 0); }

}  // namespace oxel::math
