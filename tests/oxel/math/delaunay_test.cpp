#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "oxel/math/geom/delaunay.h"

namespace oxel::math {
namespace {

using point = vector<2, double>;
using tri = vector<3, int>;

// The circumcircle of a triangle, from the perpendicular bisectors' crossing.
void circle_of(const point& a, const point& b, const point& c, double& cx, double& cy, double& r) {
  const double d = 2.0 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
  const double a2 = a.x() * a.x() + a.y() * a.y(), b2 = b.x() * b.x() + b.y() * b.y(),
               c2 = c.x() * c.x() + c.y() * c.y();
  cx = (a2 * (b.y() - c.y()) + b2 * (c.y() - a.y()) + c2 * (a.y() - b.y())) / d;
  cy = (a2 * (c.x() - b.x()) + b2 * (a.x() - c.x()) + c2 * (b.x() - a.x())) / d;
  r = std::hypot(a.x() - cx, a.y() - cy);
}

// Every triangle is proper, its circle holds no other point, and together
// they use every point and cover the hull's area.
void expect_delaunay(const std::vector<point>& points, const std::vector<tri>& triangles, double hull_area) {
  double area = 0.0;
  std::set<int> used;
  for (const tri& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(t[k], 0);
      ASSERT_LT(t[k], static_cast<int>(points.size()));
      used.insert(t[k]);
    }
    const point &a = points[t[0]], &b = points[t[1]], &c = points[t[2]];
    const double twice = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
    ASSERT_GT(std::abs(twice), 1e-12) << "a flat triangle";
    area += std::abs(twice) / 2.0;
    double cx = 0, cy = 0, r = 0;
    circle_of(a, b, c, cx, cy, r);
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
      if (i == t[0] || i == t[1] || i == t[2]) continue;
      EXPECT_GE(std::hypot(points[i].x() - cx, points[i].y() - cy), r - 1e-9) << "point " << i << " in a circle";
    }
  }
  EXPECT_EQ(used.size(), points.size());
  EXPECT_NEAR(area, hull_area, 1e-9);
}

TEST(delaunay_triangulate, small_point_sets) {
  std::vector<tri> triangles{tri(7, 7, 7)};
  EXPECT_FALSE(delaunay_triangulate({point(0.0, 0.0), point(1.0, 1.0)}, triangles));
  EXPECT_TRUE(triangles.empty()) << "the list is cleared first";

  EXPECT_TRUE(delaunay_triangulate({point(0.0, 0.0), point(1.0, 1.0), point(2.0, 2.0)}, triangles));
  EXPECT_TRUE(triangles.empty()) << "collinear points make no triangle";

  const std::vector<point> square{point(0.0, 0.0), point(1.0, 0.0), point(1.0, 1.0), point(0.0, 1.0)};
  EXPECT_TRUE(delaunay_triangulate(square, triangles));
  EXPECT_EQ(triangles.size(), 2u);
  expect_delaunay(square, triangles, 1.0);
}

// Points on a 3 x 3 grid (columns sharing x) in shuffled caller orders: the
// indices refer to the caller's list whatever order the sweep takes them in.
TEST(delaunay_triangulate, points_sharing_x_in_any_order_give_an_empty_circle_mesh) {
  std::vector<point> grid;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) grid.push_back(point(x * 1.0, y * 0.7 + x * 0.01));
  std::mt19937 random(5);
  for (int round = 0; round < 6; ++round) {
    std::shuffle(grid.begin(), grid.end(), random);
    std::vector<tri> triangles;
    ASSERT_TRUE(delaunay_triangulate(grid, triangles));
    EXPECT_EQ(triangles.size(), 8u) << "round " << round;
    // The hull: columns at x 0, 1, 2 rising by 0.01 each, height 1.4.
    expect_delaunay(grid, triangles, 2.0 * 1.4);
  }
}

}  // namespace
}  // namespace oxel::math
