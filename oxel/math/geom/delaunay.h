#pragma once

#include <vector>

#include "oxel/math/vector.h"

namespace oxel::math {

// The Delaunay triangulation of 2D points in any order: each triangle is
// three indices into `points`. `triangles` is cleared first; fewer than 3
// points give false and no triangle, collinear points true and none.
bool delaunay_triangulate(const std::vector<vector<2, double>>& points, std::vector<vector<3, int>>& triangles);

}  // namespace oxel::math
