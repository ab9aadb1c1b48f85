/*
 * Discards the singular values of m and multiplies the two orthogonal factors that remain.
 */
#include "oxel/math/nearest_rotation.h"

#include "oxel/math/svd3x3.h"

namespace oxel::math {

matrix<3, 3, double> nearest_rotation(const matrix<3, 3, double>& m) {
  svd3x3 svd(m);
  svd.decompose();
  // The flip below negates the third column of u, so the smallest singular value must come last.
  svd.sort();
  const matrix<3, 3, double> vt = svd.v.transpose();
  matrix<3, 3, double> r = svd.u * vt;
  if (r.determinant() < 0.0) r = svd.u * matrix<3, 3, double>::diagonal(1.0, 1.0, -1.0) * vt;
  return r;
}

}  // namespace oxel::math
