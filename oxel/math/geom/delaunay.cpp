#include "oxel/math/geom/delaunay.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "oxel/assert.h"
#include "oxel/math/geom.h"

namespace oxel::math {

bool delaunay_triangulate(const std::vector<vector<2, double>>& points, std::vector<vector<3, int>>& triangles) {
  triangles.clear();
  const int nv = static_cast<int>(points.size());
  if (nv < 3) return false;
  // The sweep wants the points by ascending x; each keeps its caller's index.
  std::vector<int> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return points[a].x() < points[b].x(); });
  std::vector<geom::xyz> sorted;
  sorted.reserve(points.size() + 3);
  for (const int i : order) sorted.push_back({points[i].x(), points[i].y(), 0.0});
  std::vector<geom::triangle> v;
  geom::triangulate(nv, sorted, v);
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!OXEL_ASSERT(v[i].p1 >= 0 && v[i].p1 < nv + 3 && v[i].p2 >= 0 && v[i].p2 < nv + 3 && v[i].p3 >= 0 &&
                     v[i].p3 < nv + 3))
      continue;
    // Only the super-triangle's corners lie at nv and beyond; triangulate drops them.
    if (v[i].p1 >= nv || v[i].p2 >= nv || v[i].p3 >= nv) continue;
    triangles.push_back(vector<3, int>(order[v[i].p1], order[v[i].p2], order[v[i].p3]));
  }
  return true;
}

}  // namespace oxel::math
