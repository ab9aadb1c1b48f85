#pragma once

#include "oxel/math/svd.h"

namespace oxel::math {

// The 3 x 3 decomposition of rotations, rigid fits and the Kalman filter.
using svd3x3 = svd<3, 3>;

}  // namespace oxel::math
