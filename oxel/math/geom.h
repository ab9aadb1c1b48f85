#pragma once

#include <vector>

namespace oxel::math::geom {

// A point of a triangulation; z is carried, not read.
struct xyz {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// A triangle of a triangulation: three indices into its point list.
struct triangle {
  int p1 = 0;
  int p2 = 0;
  int p3 = 0;
};

// The circle through (x1, y1), (x2, y2), (x3, y3) (centre and radius), and
// whether (xp, yp) lies inside or on it. Points whose y differ by less than
// 1e-6 count as level; with all three level there is no circle: false, and
// the outputs are left as they were.
bool circum_circle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3,
                   double& xc, double& yc, double& r);

// The Delaunay triangulation of the first `nv` points, which must be sorted
// by ascending x, by incremental insertion with an enclosing super-triangle.
// `points` gets the super-triangle's three corners appended after them;
// `triangles` is replaced. Fewer than 3 points give no triangle. Returns 0.
int triangulate(int nv, std::vector<xyz>& points, std::vector<triangle>& triangles);

}  // namespace oxel::math::geom
