#pragma once

#include "oxel/math/euler_angles.h"
#include "oxel/math/matrix.h"

namespace oxel::math {

// A rotation as the quaternion x i + y j + z k + w; (0, 0, 0, 1) is no rotation.
class quaternion {
 public:
  constexpr quaternion() = default;
  constexpr quaternion(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}

  // From the trace when it is positive, otherwise from the largest diagonal
  // element; the identity when no branch has a positive root.
  static quaternion from_rotation_matrix(const matrix<3, 3, double>& m);

  // The rotation matrix scaled by 2 / |q|^2, so q need not be normalised; a
  // zero quaternion gives the identity.
  matrix<3, 3, double> get_rotation_matrix() const;

  // The Euler angles (radians) of get_rotation_matrix() in the given order.
  void get_euler_angles(int order, vector<3, double>& angles) const;
  void get_rotation_matrix(int order, vector<3, double>& angles) const { get_euler_angles(order, angles); }

  friend constexpr bool operator==(const quaternion&, const quaternion&) = default;

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;
};

// q = q x other (Hamilton product).
void quaternion_multiply(quaternion& q, const quaternion& other);
quaternion quaternion_product(const quaternion& a, const quaternion& b);

// Divides by the length; a length not above the double epsilon is reported
// and the quaternion is left as it is.
void quaternion_normalize(quaternion& q);

// The quaternion of three Euler angles (radians) in the given order.
quaternion quaternion_from_euler(const vector<3, double>& angles, int order = euler_order_xyz_rotating);

}  // namespace oxel::math
