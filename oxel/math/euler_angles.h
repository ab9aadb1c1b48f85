#pragma once

#include "oxel/math/matrix.h"

namespace oxel::math {

// Euler angle orders in Shoemake's encoding: bit 0 rotating frame, bit 1
// repeated axis, bit 2 odd parity, bits 3-4 the inner axis (0 x, 1 y, 2 z).
// 21 is X, Y, Z about rotating axes: M = Rx(x) Ry(y) Rz(z).
inline constexpr int euler_order_xyz_rotating = 21;

// The three angles (radians) of a rotation matrix in the given order. For
// order 21, y lies in [-pi/2, pi/2]; when cos y is not above 16 x the double
// epsilon, x is 0 and z takes the whole remaining rotation.
vector<3, double> euler_from_matrix(const matrix<3, 3, double>& m,
                                    int order = euler_order_xyz_rotating);

}  // namespace oxel::math
