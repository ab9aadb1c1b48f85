/*
 * Reads three Euler angles off a rotation matrix by solving every order as if its axes were fixed,
 * then adjusting the signs and sequence of the result for parity and rotating axes.
 */
#include "oxel/math/euler_angles.h"

#include <cmath>
#include <limits>
#include <utility>

#include "oxel/math/euler_order_internal.h"

namespace oxel::math {

vector<3, double> euler_from_matrix(const matrix<3, 3, double>& m, int order) {
  constexpr double threshold = 16.0 * std::numeric_limits<double>::epsilon();
  const detail::euler_order o(order);
  const int i = o.i, j = o.j, k = o.k;
  vector<3, double> a;
  if (o.repeated) {
    const double sy = std::sqrt(m(i, j) * m(i, j) + m(i, k) * m(i, k));
    if (sy > threshold) {
      a[0] = std::atan2(m(i, j), m(i, k));
      a[1] = std::atan2(sy, m(i, i));
      a[2] = std::atan2(m(j, i), -m(k, i));
    } else {
      a[0] = std::atan2(-m(j, k), m(j, j));
      a[1] = std::atan2(sy, m(i, i));
      a[2] = 0.0;
    }
  } else {
    const double cy = std::sqrt(m(i, i) * m(i, i) + m(j, i) * m(j, i));
    if (cy > threshold) {
      a[0] = std::atan2(m(k, j), m(k, k));
      a[1] = std::atan2(-m(k, i), cy);
      a[2] = std::atan2(m(j, i), m(i, i));
    } else {
      // The outer two axes now coincide, so only their combined angle can be read; one takes it
      // and the other is 0.
      a[0] = std::atan2(-m(j, k), m(j, j));
      a[1] = std::atan2(-m(k, i), cy);
      a[2] = 0.0;
    }
  }
  if (o.odd_parity) a = -a;
  // Order 21 unpacks to i = 2, j = 1, k = 0, so the z angle comes first until this swap.
  if (o.rotating) std::swap(a[0], a[2]);
  return a;
}

}  // namespace oxel::math
