/*
 * Converts rotations between quaternions, 3x3 matrices and Euler angles, and multiplies and
 * normalises quaternions. Euler angles are obtained by way of the rotation matrix, while the
 * opposite direction builds the quaternion directly from half-angle sines and cosines. Both Euler
 * directions take the same kind of order code.
 */
#include "oxel/math/quaternion.h"

#include <cmath>
#include <limits>
#include <utility>

#include "oxel/assert.h"
#include "oxel/math/euler_order_internal.h"

namespace oxel::math {

quaternion quaternion::from_rotation_matrix(const matrix<3, 3, double>& m) {
  const double trace = m(0, 0) + m(1, 1) + m(2, 2);
  if (trace > 0.0) {
    // For a rotation matrix s is 4w, so the off-diagonal differences divided by s give x, y and z.
    // The identity has trace 3, hence s = 4 and w = 1.
    const double s = 2.0 * std::sqrt(trace + 1.0);
    return {(m(2, 1) - m(1, 2)) / s, (m(0, 2) - m(2, 0)) / s, (m(1, 0) - m(0, 1)) / s, s / 4.0};
  }
  // Each branch below needs a positive root; when it has none the next one is tried.
  if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
    // For a rotation this is 4x^2. A half turn about x has the diagonal (1, -1, -1), so d = 4, s =
    // 4 and x = 1, where w = 0 could not serve as divisor.
    const double d = 1.0 + m(0, 0) - m(1, 1) - m(2, 2);
    if (d > 0.0) {
      const double s = 2.0 * std::sqrt(d);
      return {s / 4.0, (m(0, 1) + m(1, 0)) / s, (m(0, 2) + m(2, 0)) / s, (m(2, 1) - m(1, 2)) / s};
    }
  }
  if (m(1, 1) > m(2, 2)) {
    const double d = 1.0 + m(1, 1) - m(0, 0) - m(2, 2);
    if (d > 0.0) {
      const double s = 2.0 * std::sqrt(d);
      return {(m(0, 1) + m(1, 0)) / s, s / 4.0, (m(1, 2) + m(2, 1)) / s, (m(0, 2) - m(2, 0)) / s};
    }
  }
  const double d = 1.0 + m(2, 2) - m(0, 0) - m(1, 1);
  if (d > 0.0) {
    const double s = 2.0 * std::sqrt(d);
    return {(m(0, 2) + m(2, 0)) / s, (m(1, 2) + m(2, 1)) / s, s / 4.0, (m(1, 0) - m(0, 1)) / s};
  }
  // A NaN on the diagonal also ends here, since it makes every comparison above that guards a
  // return false.
  return quaternion();
}

matrix<3, 3, double> quaternion::get_rotation_matrix() const {
  const double norm = x * x + y * y + z * z + w * w;
  const double s = norm > 0.0 ? 2.0 / norm : 0.0;
  // The factor 2 / |q|^2 enters once per product through xs, ys and zs. For (0, 0, 2, 2) s is
  // 0.25, so wz = zz = 1 and the result is a quarter turn about z.
  const double xs = x * s, ys = y * s, zs = z * s;
  const double wx = w * xs, wy = w * ys, wz = w * zs;
  const double xx = x * xs, xy = x * ys, xz = x * zs;
  const double yy = y * ys, yz = y * zs, zz = z * zs;
  return {1.0 - (yy + zz), xy - wz,         xz + wy,  //
          xy + wz,         1.0 - (xx + zz), yz - wx,  //
          xz - wy,         yz + wx,         1.0 - (xx + yy)};
}

void quaternion::get_euler_angles(int order, vector<3, double>& angles) const {
  angles = euler_from_matrix(get_rotation_matrix(), order);
}

void quaternion_multiply(quaternion& q, const quaternion& o) {
  // The whole product is computed before the assignment, so q and o may be the same object. As a
  // rotation of column vectors, o acts first and the old q second.
  q = quaternion(q.x * o.w + q.w * o.x + q.y * o.z - q.z * o.y,  //
                 q.y * o.w + q.w * o.y + q.z * o.x - q.x * o.z,  //
                 q.z * o.w + q.w * o.z + q.x * o.y - q.y * o.x,  //
                 q.w * o.w - q.x * o.x - q.y * o.y - q.z * o.z);
}

quaternion quaternion_product(const quaternion& a, const quaternion& b) {
  quaternion result = a;
  quaternion_multiply(result, b);
  return result;
}

void quaternion_normalize(quaternion& q) {
  using CoordinateType = double;
  const double length_ = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  const double divisor =
      OXEL_ASSERT(length_ > ::std::numeric_limits< CoordinateType >::epsilon()) ? length_ : 1.0;
  q = quaternion(q.x / divisor, q.y / divisor, q.z / divisor, q.w / divisor);
}

quaternion quaternion_from_euler(const vector<3, double>& angles, int order) {
  const detail::euler_order o(order);
  vector<3, double> e = angles;
  // Turns about moving axes equal the turns about fixed axes in reverse order, so the outer angles
  // change places.
  if (o.rotating) std::swap(e[0], e[2]);
  // An odd axis order is computed as an even one with the middle angle negated; the j component is
  // negated back at the end.
  if (o.odd_parity) e[1] = -e[1];
  const double ci = std::cos(e[0] * 0.5), cj = std::cos(e[1] * 0.5), ch = std::cos(e[2] * 0.5);
  const double si = std::sin(e[0] * 0.5), sj = std::sin(e[1] * 0.5), sh = std::sin(e[2] * 0.5);
  const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  double a[3];
  double w;
  if (o.repeated) {
    // First and last turn share an axis here: with a zero middle angle this is the sine of half
    // their sum, and w is its cosine.
    a[o.i] = cj * (cs + sc);
    a[o.j] = sj * (cc + ss);
    a[o.k] = sj * (cs - sc);
    w = cj * (cc - ss);
  } else {
    a[o.i] = cj * sc - sj * cs;
    a[o.j] = cj * ss + sj * cc;
    a[o.k] = cj * cs - sj * sc;
    w = cj * cc + sj * ss;
  }
  if (o.odd_parity) a[o.j] = -a[o.j];
  return quaternion(a[0], a[1], a[2], w);
}

}  // namespace oxel::math
