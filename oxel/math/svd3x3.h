#pragma once

#include "oxel/math/matrix.h"

namespace oxel::math {

// Working record of one singular value decomposition A = U diag(w) V^T of a
// 3x3 matrix; `u` holds A until decompose() replaces it with U.
class svd3x3 {
 public:
  explicit svd3x3(const matrix<3, 3, double>& a) : u(a) {}

  // Golub-Reinsch in double precision. Sets and returns `decomposed`; false
  // when a singular value did not converge within 30 sweeps (NaN input, for
  // instance), the record then holding a partial result.
  bool decompose();

  // Singular values in decreasing order (equal values keep their order), the
  // columns of U and V following them; a column pair of U and V with more
  // than three negative entries between them is negated.
  void sort();

  bool decomposed = false;
  matrix<3, 3, double> u;
  vector<3, double> w;
  matrix<3, 3, double> v;
};

}  // namespace oxel::math
