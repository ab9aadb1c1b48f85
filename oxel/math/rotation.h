#pragma once

#include "oxel/math/matrix.h"

namespace oxel::math {

// Right-handed rotations about the axes, angles in radians, acting on column vectors.
matrix<3, 3, double> rotation_x(double angle);
matrix<3, 3, double> rotation_y(double angle);
matrix<3, 3, double> rotation_z(double angle);

// The same rotations as homogeneous 4x4 transforms.
matrix<4, 4, double> rotation4_x(double angle);
matrix<4, 4, double> rotation4_y(double angle);
matrix<4, 4, double> rotation4_z(double angle);

// Rodrigues form c I + s [a]x + (1 - c) a a^T about a unit axis; a zero axis
// leaves cos(angle) on the diagonal.
matrix<3, 3, double> rotation_axis_angle(double angle, const vector<3, double>& axis);

}  // namespace oxel::math
