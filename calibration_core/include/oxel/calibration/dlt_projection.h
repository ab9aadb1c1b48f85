#pragma once

#include <span>

#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {

// The linear first step of a device calibration from 3D-2D correspondences.
// Pixels are normalised (x, y, 1), 0 to 1 across the image with y down; the
// projection is a 4x4 matrix whose rows 0 to 2 hold the 3x4 P and whose row 3
// is (0, 0, 0, 1). A point X projects to q = P (X, 1) and the image position
// (q.x / q.z, q.y / q.z); points in front of the device have q.z < 0.

// Estimates P by the direct linear transform (no normalisation) from at least
// six pairs: of the twelve right singular vectors of the system the one with
// the lowest projection error, scaled so that row 2's first three entries
// have unit length, negated when more than half of the points fall at
// positive q.z. Only rows 0 to 2 are written. Lists of different lengths are
// refused, the projection left as it was.
void build_dlt_system(std::span<const math::vector<3, double>> points, std::span<const math::vector<3, double>> pixels,
                      math::matrix<4, 4, double>& projection);

// The mean distance between the points' image positions that fall inside
// [0, 1]^2 and their pixels: each point's own pixel when the lists are as
// long and `nearest` is false, otherwise the nearest pixel (points at
// q.z >= 0 then skipped). 1000 when fewer than 6 points, and fewer than
// there are pixels, come out inside.
double compute_projection_error(std::span<const math::vector<3, double>> points,
                                std::span<const math::vector<3, double>> pixels,
                                const math::matrix<4, 4, double>& projection, bool nearest);

// The principal point (cx, cy) and the focal lengths (fx, fy) read off P
// after scaling its row 2 to unit length; returns fy.
double extract_intrinsics(const math::matrix<4, 4, double>& projection, double& cx, double& cy, double& fx,
                          double& fy);

// The GL projection and modelview that draw what the device of this
// projection sees (near plane 0.1, far plane 100): the image position (u, v)
// of a device-space point maps to the device coordinates (2u - 1, 1 - 2v).
void projection_to_gl_matrices(const math::matrix<4, 4, double>& projection, math::matrix<4, 4, double>& gl_projection,
                               math::matrix<4, 4, double>& modelview);

}  // namespace oxel::calibration
