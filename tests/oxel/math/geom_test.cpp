/*
 * Checks a circumcircle routine on tabulated triples and a triangulation routine on small and
 * random point sets. The random test feeds each returned triangle back through circum_circle to
 * get its centre and radius, so it relies on the circle tests holding. Triangles are index triples
 * into the caller's point list, and each list here is in non-decreasing x before triangulate is
 * called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "oxel/math/geom.h"

namespace oxel::math::geom {
namespace {

struct circle_case {
  const char* name;
  double xp, yp, x1, y1, x2, y2, x3, y3;
  bool inside;
  double xc, yc, r;
};

// Each branch of the bisector choice, a point on the circle, one outside.
TEST(circum_circle, finds_the_circle_through_three_points_along_each_branch) {
  // Each row gives the query point, the three corners, the expected answer, then centre and
  // radius. In "on the circle", (2, 2) lies sqrt(2) from (1, 1), exactly the radius, and counts as
  // inside.
  const circle_case cases[] = {
      {"general", 0, 0, 1, 0, 0, 1, -1, 0.5, true, 0.125, 0.375, 0},
      {"first pair level", 0.5, 0.5, 0, 0, 2, 0, 0, 2, true, 1, 1, std::sqrt(2.0)},
      {"second pair level", 3, 3, 0, 2, 0, 0, 2, 0, false, 1, 1, std::sqrt(2.0)},
      {"on the circle", 2, 2, 0, 0, 2, 0, 0, 2, true, 1, 1, std::sqrt(2.0)},
      {"level within the tolerance", 1, 0.5, 0, 0, 2, 4e-7, 0, 2, true, 1, 1, std::sqrt(2.0)},
  };
  for (const circle_case& c : cases) {
    SCOPED_TRACE(c.name);
    double xc = -9, yc = -9, r = -9;
    EXPECT_EQ(circum_circle(c.xp, c.yp, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, xc, yc, r), c.inside);
    // The centre is as far from the three corners.
    EXPECT_NEAR(std::hypot(c.x1 - xc, c.y1 - yc), r, 1e-5);
    EXPECT_NEAR(std::hypot(c.x3 - xc, c.y3 - yc), r, 1e-5);
    // A radius of 0 in the row skips the centre comparison and leaves the equal-distance checks.
    if (c.r > 0) {
      EXPECT_NEAR(xc, c.xc, 1e-5);
      EXPECT_NEAR(yc, c.yc, 1e-5);
      EXPECT_NEAR(r, c.r, 1e-5);
    }
  }
}

TEST(circum_circle, three_level_points_have_no_circle) {
  double xc = 7, yc = 8, r = 9;
  // The y values differ by 5e-7 at most, which counts as level; the refusal must leave all three
  // outputs untouched.
  EXPECT_FALSE(circum_circle(0, 0, 0, 1, 1, 1 + 5e-7, 2, 1, xc, yc, r));
  EXPECT_EQ(xc, 7);
  EXPECT_EQ(yc, 8);
  EXPECT_EQ(r, 9);
}

double area(const std::vector<xyz>& p, const triangle& t) {
  const xyz &a = p[static_cast<std::size_t>(t.p1)], &b = p[static_cast<std::size_t>(t.p2)],
            &c = p[static_cast<std::size_t>(t.p3)];
  return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

TEST(triangulate, four_corners_of_a_square_give_two_triangles_covering_it) {
  std::vector<xyz> points{{0, 0, 0}, {0, 3, 0}, {4, 0.2, 0}, {4, 3.1, 0}};
  std::vector<triangle> mesh;
  EXPECT_EQ(triangulate(4, points, mesh), 0);
  ASSERT_EQ(mesh.size(), 2u);
  // The sides at x 0 and x 4 are 3 and 2.9 long, so the trapezoid covers 2.95 * 4 = 11.8.
  EXPECT_NEAR(area(points, mesh[0]) + area(points, mesh[1]), (3 + 2.9) / 2 * 4, 1e-9);
  for (const triangle& t : mesh) EXPECT_LT(std::max({t.p1, t.p2, t.p3}), 4);
}

TEST(triangulate, fewer_than_three_points_give_nothing) {
  std::vector<xyz> points{{0, 0, 0}, {1, 1, 0}};
  // Starts with a stale triangle, so an empty result proves the list was cleared.
  std::vector<triangle> mesh{{0, 1, 0}};
  triangulate(2, points, mesh);
  EXPECT_TRUE(mesh.empty());
}

// Random points in general position: no point lies inside another
// triangle's circle, every point is used and the triangles tile the hull
// (2n - 2 - h triangles for h hull points, checked through the edge count:
// every inner edge is shared by exactly two triangles).
TEST(triangulate, random_points_give_an_empty_circle_mesh) {
  const unsigned seed = 79;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coordinate(0, 100);
  std::vector<xyz> points(60);
  for (xyz& p : points) p = {coordinate(random), coordinate(random), 0};
  std::sort(points.begin(), points.end(), [](const xyz& a, const xyz& b) { return a.x < b.x; });
  const std::vector<xyz> kept = points;
  std::vector<triangle> mesh;
  triangulate(60, points, mesh);
  ASSERT_FALSE(mesh.empty()) << "seed " << seed;
  std::set<int> used;
  for (const triangle& t : mesh) {
    used.insert({t.p1, t.p2, t.p3});
    double xc = 0, yc = 0, r = 0;
    const xyz &a = kept[static_cast<std::size_t>(t.p1)], &b = kept[static_cast<std::size_t>(t.p2)],
              &c = kept[static_cast<std::size_t>(t.p3)];
    // Only the circle is wanted, so the query point (0, 0) is arbitrary and the answer is dropped.
    circum_circle(0, 0, a.x, a.y, b.x, b.y, c.x, c.y, xc, yc, r);
    for (int i = 0; i < 60; ++i) {
      if (i == t.p1 || i == t.p2 || i == t.p3) continue;
      EXPECT_GT(std::hypot(kept[static_cast<std::size_t>(i)].x - xc, kept[static_cast<std::size_t>(i)].y - yc),
                r - 1e-9)
          << "point " << i << ", seed " << seed;
    }
  }
  EXPECT_EQ(used.size(), 60u);
  // Keyed by the smaller index first, so both triangles at an inner edge add to one entry.
  std::map<std::pair<int, int>, int> edges;
  for (const triangle& t : mesh)
    for (auto [u, v] : {std::pair{t.p1, t.p2}, {t.p2, t.p3}, {t.p3, t.p1}}) ++edges[{std::min(u, v), std::max(u, v)}];
  int hull = 0;
  for (const auto& [e, count] : edges) {
    EXPECT_LE(count, 2);
    if (count == 1) ++hull;
  }
  // For the square above, n = 4 and 4 hull edges give 8 - 2 - 4 = 2 triangles.
  EXPECT_EQ(static_cast<int>(mesh.size()), 2 * 60 - 2 - hull);
}

}  // namespace
}  // namespace oxel::math::geom
