/*
 * Builds a triangulation by adding points one at a time from left to right. For each point,
 * triangulate asks circum_circle which triangles have a circumcircle that holds it, removes them,
 * and joins the edges around the hole to the point. Ascending x lets it retire triangles whose
 * circle the sweep has passed.
 */
#include "oxel/math/geom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace oxel::math::geom {

namespace {

// Guards the bisector slopes below, which divide by a difference in y.
constexpr double tolerance = 1e-6;

struct edge {
  int a = 0;
  int b = 0;
};

}  // namespace

bool circum_circle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3,
                   double& xc, double& yc, double& r) {
  const bool level_12 = std::abs(y1 - y2) < tolerance;
  const bool level_23 = std::abs(y2 - y3) < tolerance;
  if (level_12 && level_23) return false;
  double cx = 0.0;
  double cy = 0.0;
  // The bisector of a level side is vertical, so its midpoint gives cx directly. For (0, 0), (2,
  // 0), (0, 2), cx = 1, m2 = 1 and cy = 1, with radius sqrt(2).
  if (level_12) {
    const double m2 = -(x3 - x2) / (y3 - y2);
    const double mx2 = (x2 + x3) / 2.0;
    const double my2 = (y2 + y3) / 2.0;
    cx = (x2 + x1) / 2.0;
    cy = m2 * (cx - mx2) + my2;
  } else if (level_23) {
    const double m1 = -(x2 - x1) / (y2 - y1);
    const double mx1 = (x1 + x2) / 2.0;
    const double my1 = (y1 + y2) / 2.0;
    cx = (x3 + x2) / 2.0;
    cy = m1 * (cx - mx1) + my1;
  } else {
    const double m1 = -(x2 - x1) / (y2 - y1);
    const double m2 = -(x3 - x2) / (y3 - y2);
    const double mx1 = (x1 + x2) / 2.0;
    const double mx2 = (x2 + x3) / 2.0;
    const double my1 = (y1 + y2) / 2.0;
    const double my2 = (y2 + y3) / 2.0;
    // Where the perpendicular bisectors of sides 1-2 and 2-3 cross; m1 and m2 are their slopes.
    cx = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
    cy = m1 * (cx - mx1) + my1;
  }
  const double rsqr = (x2 - cx) * (x2 - cx) + (y2 - cy) * (y2 - cy);
  xc = cx;
  yc = cy;
  r = std::sqrt(rsqr);
  const double drsqr = (xp - cx) * (xp - cx) + (yp - cy) * (yp - cy);
  return drsqr <= rsqr;
}

int triangulate(int nv, std::vector<xyz>& points, std::vector<triangle>& triangles) {
  triangles.clear();
  if (nv < 3 || static_cast<std::size_t>(nv) > points.size()) return 0;
  // Cutting the list to nv puts the three corners added below at indices nv to nv + 2, which the
  // final pass relies on.
  points.resize(static_cast<std::size_t>(nv));
  double xmin = points[0].x, xmax = xmin, ymin = points[0].y, ymax = ymin;
  for (const xyz& p : points) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  const double dmax = std::max(xmax - xmin, ymax - ymin);
  const double xmid = (xmax + xmin) / 2.0;
  const double ymid = (ymax + ymin) / 2.0;
  // For points filling the unit square, the corners are (-19.5, -0.5), (0.5, 20.5) and (20.5,
  // -0.5).
  points.push_back({xmid - 20.0 * dmax, ymid - dmax, 0.0});
  points.push_back({xmid, ymid + 20.0 * dmax, 0.0});
  points.push_back({xmid + 20.0 * dmax, ymid - dmax, 0.0});
  triangles.push_back({nv, nv + 1, nv + 2});
  // Runs parallel to triangles: each push, overwrite and pop on one is matched on the other.
  std::vector<bool> complete{false};
  std::vector<edge> edges;
  edges.reserve(200);
  for (int i = 0; i < nv; ++i) {
    const double xp = points[static_cast<std::size_t>(i)].x;
    const double yp = points[static_cast<std::size_t>(i)].y;
    edges.clear();
    for (std::size_t j = 0; j < triangles.size();) {
      if (complete[j]) {
        ++j;
        continue;
      }
      const triangle& t = triangles[j];
      const xyz& a = points[static_cast<std::size_t>(t.p1)];
      const xyz& b = points[static_cast<std::size_t>(t.p2)];
      const xyz& c = points[static_cast<std::size_t>(t.p3)];
      // A negative radius marks that no circle was found, so such a triangle is not retired.
      double xc = 0.0, yc = 0.0, r = -1.0;
      const bool inside = circum_circle(xp, yp, a.x, a.y, b.x, b.y, c.x, c.y, xc, yc, r);
      // The sweep has passed a circle that ends left of the new point.
      if (r >= 0.0 && xc + r < xp) complete[j] = true;
      if (inside) {
        edges.push_back({t.p1, t.p2});
        edges.push_back({t.p2, t.p3});
        edges.push_back({t.p3, t.p1});
        // The last triangle fills the gap, and j stays put so that it is tested too. The edges
        // must be saved first, since t refers to the slot overwritten here.
        triangles[j] = triangles.back();
        complete[j] = complete.back();
        triangles.pop_back();
        complete.pop_back();
        continue;
      }
      ++j;
    }
    // An edge two removed triangles share lies inside the hole: drop both copies.
    std::vector<bool> shared(edges.size(), false);
    for (std::size_t j = 0; j + 1 < edges.size(); ++j)
      for (std::size_t k = j + 1; k < edges.size(); ++k)
        if ((edges[j].a == edges[k].b && edges[j].b == edges[k].a) ||
            (edges[j].a == edges[k].a && edges[j].b == edges[k].b)) {
          shared[j] = true;
          shared[k] = true;
        }
    for (std::size_t j = 0; j < edges.size(); ++j) {
      if (shared[j]) continue;
      // The edges left outline the hole, and each forms a triangle with the new point.
      triangles.push_back({edges[j].a, edges[j].b, i});
      complete.push_back(false);
    }
  }
  // Triangles touching a super-triangle corner served only to enclose the points.
  for (std::size_t j = 0; j < triangles.size();) {
    const triangle& t = triangles[j];
    if (t.p1 >= nv || t.p2 >= nv || t.p3 >= nv) {
      triangles[j] = triangles.back();
      triangles.pop_back();
      continue;
    }
    ++j;
  }
  return 0;
}

}  // namespace oxel::math::geom
