#pragma once

#include "oxel/calibration/dense_matrix.h"

namespace oxel::calibration {

// Singular value decomposition A = U diag(w) V^T of an m x n matrix with
// m >= n (Golub-Reinsch: Householder bidiagonalisation, then implicit-shift QR
// sweeps), singular values sorted decreasing and the sign of each pair of
// singular vectors fixed. The homogeneous solvers read the null-space vector
// as the last column of `v`. An input with fewer rows than columns is padded
// with zero rows, so `u` then has n rows.
// Apart from oxel/math/svd.h: its systems are sized at run time (2n x 9 or 2n x 12 for n correspondences).
class svd {
 public:
  // Copies A into `u`, makes `w` and `v`, then decomposes and reorders.
  explicit svd(const dense_matrix& a);

  // The factorisation; leaves `is_decomposed` false when a value does not
  // converge within 30 sweeps, the vectors then as they stand.
  void decompose();
  // Sorts the values decreasing, carrying the columns of u and v along, and
  // negates a column pair that has more negative entries than not.
  void reorder();

  bool is_decomposed = false;
  dense_matrix u;  // m x n, the left singular vectors as columns
  dense_vector w;  // n singular values, non-negative
  dense_matrix v;  // n x n, the right singular vectors as columns
};

}  // namespace oxel::calibration
