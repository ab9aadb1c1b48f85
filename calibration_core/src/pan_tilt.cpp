/*
 * Converts pan and tilt angles into a rotation and a direction, and solves for the angles at which
 * an offset beam points where the plain axis pointed before. The solver fixes its target direction
 * once from the incoming angles, then repeats Gauss-Newton steps on pan and tilt.
 */
#include "oxel/calibration/pan_tilt.h"

#include <cmath>

#include "calibration_core/src/pan_tilt_internal.h"
#include "oxel/math/rotation.h"

namespace oxel::calibration {

namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;

constexpr int max_steps = 5;
// Compared with the squared step, so iteration stops once a step is shorter than 1e-4 radians.
constexpr double converged_step_squared = 1e-8;

double pan_sign(bool invert) { return invert ? -1.0 : 1.0; }

}  // namespace

// Tilt is applied first, then pan about the fixed y axis. Inversion flips the pan alone.
matrix3 pan_tilt_rotation(double pan, double tilt, bool invert) {
  return math::rotation_y(pan_sign(invert) * pan) * math::rotation_x(tilt);
}

// At tilt 0 this is the y axis for any pan. With pan and tilt both at 90 degrees it is (1, 0, 0),
// or (-1, 0, 0) when inverted.
vector3 pan_tilt_direction(double pan, double tilt, bool invert) {
  return pan_tilt_rotation(pan, tilt, invert).transform(vector3(0.0, 1.0, 0.0));
}

namespace detail {

// One Gauss-Newton step on the cross product of rotated beam and target, which vanishes when they
// are parallel. It returns the change to add to pan and tilt.
vector2 pan_tilt_step(double pan, double tilt, bool invert, const vector2& offset, const vector3& target) {
  const double s = pan_sign(invert);
  const double g = s * pan;
  const double sg = std::sin(g), cg = std::cos(g), st = std::sin(tilt), ct = std::cos(tilt);
  // Derivative of the rotation matrix by pan; the factor s comes from the chain rule, as the angle
  // used is s * pan. Both derivatives must match the factor order in pan_tilt_rotation().
  const matrix3 d_pan = s * matrix3(-sg, cg * st, cg * ct,  //
                                    0.0, 0.0, 0.0,          //
                                    -cg, -sg * st, -sg * ct);
  const matrix3 d_tilt(0.0, sg * ct, -sg * st,  //
                       0.0, -st, -ct,           //
                       0.0, cg * ct, -cg * st);
  const vector3 beam(offset[0], 1.0, offset[1]);
  const vector3 j_pan = math::cross(d_pan.transform(beam), target);
  const vector3 j_tilt = math::cross(d_tilt.transform(beam), target);
  const vector3 residual = math::cross(pan_tilt_rotation(pan, tilt, invert).transform(beam), target);

  const math::matrix<2, 2, double> normal(math::dot(j_pan, j_pan), math::dot(j_pan, j_tilt),  //
                                          math::dot(j_tilt, j_pan), math::dot(j_tilt, j_tilt));
  const vector2 gradient(math::dot(j_pan, residual), math::dot(j_tilt, residual));
  return -normal.inverse().transform(gradient);
}

}  // namespace detail

// Updates pan and tilt in place and also returns the tilt. The target has to be taken before the
// loop, because it depends on the angles the loop changes. After five steps the angles are kept as
// they are, converged or not.
double solve_pan_tilt(double& pan, double& tilt, bool invert, const vector2& offset) {
  const vector3 target = pan_tilt_direction(pan, tilt, invert);
  for (int step = 0; step < max_steps; ++step) {
    const vector2 delta = detail::pan_tilt_step(pan, tilt, invert, offset, target);
    pan += delta[0];
    tilt += delta[1];
    if (delta[0] * delta[0] + delta[1] * delta[1] < converged_step_squared) break;
  }
  return tilt;
}

}  // namespace oxel::calibration
