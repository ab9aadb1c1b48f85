#pragma once

#include "oxel/math/matrix.h"

namespace oxel::math {

// The proper rotation (determinant +1) closest to m: U V^T of its sorted
// singular value decomposition, with the direction of the smallest singular
// value flipped when U V^T is a reflection.
matrix<3, 3, double> nearest_rotation(const matrix<3, 3, double>& m);

}  // namespace oxel::math
