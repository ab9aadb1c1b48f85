/*
 * Builds rotation matrices from an angle, about a coordinate axis or a given one; the 4x4 forms
 * wrap the 3x3 ones with no translation.
 */
#include "oxel/math/rotation.h"

#include <cmath>

namespace oxel::math {

// The columns are the images of the axes: at a quarter turn c = 0 and s = 1, so y goes to z.
matrix<3, 3, double> rotation_x(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {1.0, 0.0, 0.0,  //
          0.0, c, -s,     //
          0.0, s, c};
}

matrix<3, 3, double> rotation_y(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // The minus sign sits below the diagonal here, unlike for x and z, because a positive turn about
  // y carries z to x.
  return {c, 0.0, s,      //
          0.0, 1.0, 0.0,  //
          -s, 0.0, c};
}

matrix<3, 3, double> rotation_z(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c, -s, 0.0,  //
          s, c, 0.0,   //
          0.0, 0.0, 1.0};
}

matrix<4, 4, double> rotation4_x(double angle) {
  return matrix<4, 4, double>(rotation_x(angle), vector<3, double>());
}

matrix<4, 4, double> rotation4_y(double angle) {
  return matrix<4, 4, double>(rotation_y(angle), vector<3, double>());
}

matrix<4, 4, double> rotation4_z(double angle) {
  return matrix<4, 4, double>(rotation_z(angle), vector<3, double>());
}

// The axis is not normalised here. For (0, 0, 1) the terms reduce to rotation_z(), with c + t = 1
// in the last place.
matrix<3, 3, double> rotation_axis_angle(double angle, const vector<3, double>& a) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  return {c + t * a[0] * a[0],        t * a[0] * a[1] - s * a[2], t * a[0] * a[2] + s * a[1],
          t * a[1] * a[0] + s * a[2], c + t * a[1] * a[1],        t * a[1] * a[2] - s * a[0],
          t * a[2] * a[0] - s * a[1], t * a[2] * a[1] + s * a[0], c + t * a[2] * a[2]};
}

}  // namespace oxel::math
