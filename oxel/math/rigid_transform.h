#pragma once

#include <span>

#include "oxel/math/matrix.h"

namespace oxel::math {

// Least-squares rigid fit target ~ rotation * source + translation of two
// point lists of the same length. False, with both outputs untouched, when
// the source is empty or the lengths differ.
bool find_rigid_transform(matrix<3, 3, double>& rotation, vector<3, double>& translation,
                          std::span<const vector<3, double>> source,
                          std::span<const vector<3, double>> target);

// The same fit as one homogeneous transform [R | t; 0 0 0 1]; the output is
// untouched when the fit fails.
bool rigid_transform_matrix(matrix<4, 4, double>& transform,
                            std::span<const vector<3, double>> source,
                            std::span<const vector<3, double>> target);

}  // namespace oxel::math
