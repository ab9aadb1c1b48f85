#pragma once

#include "oxel/math/vector.h"

namespace oxel::calibration::detail {

// One Gauss-Newton step of solve_pan_tilt at (pan, tilt) towards pointing
// (cx, 1, cy) along `target`: (delta pan, delta tilt); zero when J^T J is singular.
math::vector<2, double> pan_tilt_step(double pan, double tilt, bool invert, const math::vector<2, double>& offset,
                                      const math::vector<3, double>& target);

}  // namespace oxel::calibration::detail
