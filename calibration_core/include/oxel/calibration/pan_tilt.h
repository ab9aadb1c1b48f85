#pragma once

#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// The head rotation of a moving light, Ry(s pan) Rx(tilt) with s = -1 when
// `invert` is set (pan turning the other way); angles in radians.
math::matrix<3, 3, double> pan_tilt_rotation(double pan, double tilt, bool invert);
// The head axis: the rotation applied to (0, 1, 0).
math::vector<3, double> pan_tilt_direction(double pan, double tilt, bool invert);

// Corrects pan and tilt (in place) so that the beam direction (cx, 1, cy) of a
// lens whose principal point is `offset` = (cx, cy) points where the head axis
// pointed: at most five Gauss-Newton steps, ending early once a step is
// shorter than 1e-4. Returns the final tilt.
double solve_pan_tilt(double& pan, double& tilt, bool invert, const math::vector<2, double>& offset);

}  // namespace oxel::calibration
