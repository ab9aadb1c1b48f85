#include "oxel/math/kd_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace oxel::math {
namespace {

using point = kd_tree::point;

// The search from the root with the Part's starting values.
std::size_t search(const kd_tree& tree, const point& q, double radius, double* distance = nullptr) {
  std::size_t best = tree.get_order().size();
  double d = radius > 0.0 ? radius * radius : std::numeric_limits<double>::max();
  tree.find_nearest(q, 0, tree.get_order().size(), 0, best, d);
  if (distance != nullptr) *distance = d;
  return best;
}

TEST(kd_tree, the_order_splits_every_range_at_its_median) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coord(-1.0, 1.0);
  std::vector<point> points;
  for (int i = 0; i < 200; ++i) points.push_back({coord(random), coord(random), coord(random)});
  const kd_tree tree(points);
  EXPECT_EQ(tree.get_points(), points) << "the points are never reordered";
  const auto& order = tree.get_order();
  // Walks the ranges as the search does and checks each median.
  struct range {
    std::size_t first, last;
    int axis;
  };
  std::vector<range> todo{{0, order.size(), 0}};
  int checked = 0;
  while (!todo.empty()) {
    const range r = todo.back();
    todo.pop_back();
    if (r.last - r.first <= kd_tree::leaf_size) continue;
    const std::size_t m = r.first + (r.last - r.first) / 2;
    const double a = points[order[m]][r.axis];
    for (std::size_t i = r.first; i < m; ++i) EXPECT_LE(points[order[i]][r.axis], a);
    for (std::size_t i = m + 1; i < r.last; ++i) EXPECT_GE(points[order[i]][r.axis], a);
    todo.push_back({r.first, m, (r.axis + 1) % 3});
    todo.push_back({m + 1, r.last, (r.axis + 1) % 3});
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST(kd_tree, edge_cases_of_the_search) {
  // Eight points: one leaf, scanned in full; the nearest is the last one.
  std::vector<point> eight;
  for (int i = 0; i < 8; ++i) eight.push_back({10.0 - i, 0.0, 0.0});
  const kd_tree leaf(eight);
  EXPECT_EQ(leaf.nearest({0.0, 0.0, 0.0}, 0.0), 7);

  // A point at exactly the radius is not found; one just inside is.
  const kd_tree ring({{1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, 2.0}});
  EXPECT_EQ(ring.nearest({0.0, 0.0, 0.0}, 1.0), -1);
  EXPECT_EQ(search(ring, {0.0, 0.0, 0.0}, 1.0), ring.get_order().size());
  EXPECT_EQ(ring.nearest({0.0, 0.0, 0.0}, 1.0 + 1e-9), 0) << "of two at equal distance the first met stays";

  // A query equal to a stored point returns it with distance 0.
  std::vector<point> many;
  for (int i = 0; i < 50; ++i) many.push_back({i * 0.5, (i % 7) * 1.0, (i % 3) * 2.0});
  const kd_tree tree(many);
  double d = -1.0;
  const std::size_t at = search(tree, many[31], 0.0, &d);
  ASSERT_LT(at, tree.get_order().size());
  EXPECT_EQ(tree.get_order()[at], 31u);
  EXPECT_EQ(d, 0.0);

}

TEST(kd_tree, a_query_on_the_splitting_plane_descends_into_the_lower_half_first) {
  // Nine points: the root's median is x = 4 (moved far away in y); the query
  // lies on its plane, at distance 1 from x = 3 (lower half) and x = 5 (upper
  // half). The lower half is searched first, so x = 3 stays.
  std::vector<point> points;
  for (int i = 0; i < 9; ++i) points.push_back({static_cast<double>(i), 0.0, 0.0});
  points[4] = {4.0, 50.0, 0.0};
  const kd_tree tree(points);
  ASSERT_EQ(tree.get_order()[4], 4u);
  EXPECT_EQ(tree.nearest({4.0, 0.0, 0.0}, 0.0), 3);
}

TEST(kd_tree, seeded_random_sets_match_a_brute_force_scan) {
  for (const unsigned seed : {1u, 2u, 3u, 99u, 12345u}) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    std::uniform_int_distribution<int> grid(-5, 5);
    std::vector<point> points;
    const int count = 1 + static_cast<int>(random() % 3000);
    // Half the sets on a coarse grid: many equal coordinates and distances.
    const bool coarse = seed % 2 == 0;
    for (int i = 0; i < count; ++i)
      points.push_back(coarse ? point(grid(random), grid(random), grid(random))
                              : point(coord(random), coord(random), coord(random)));
    const kd_tree tree(points);
    for (int q = 0; q < 300; ++q) {
      const point query = coarse ? point(grid(random) * 0.5, grid(random) * 0.5, grid(random) * 0.5)
                                 : point(coord(random), coord(random), coord(random));
      const double radius = q % 3 == 0 ? 0.0 : 0.5 + (q % 5);
      double best = radius > 0.0 ? radius * radius : std::numeric_limits<double>::max();
      std::int64_t expected = -1;
      for (std::size_t i = 0; i < points.size(); ++i) {
        const point d = points[i] - query;
        const double s = dot(d, d);
        if (s < best) {
          best = s;
          expected = static_cast<std::int64_t>(i);
        }
      }
      const std::int64_t got = tree.nearest(query, radius);
      if (expected < 0) {
        EXPECT_EQ(got, -1) << "seed " << seed << " query " << q;
        continue;
      }
      ASSERT_GE(got, 0) << "seed " << seed << " query " << q;
      const point d = points[static_cast<std::size_t>(got)] - query;
      EXPECT_EQ(dot(d, d), best) << "seed " << seed << " query " << q;
    }
  }
}

// The order of the search's visits with nothing skipped: a range's median,
// then the half on the query's side (the lower one for a query on the
// plane), then the other half; a leaf in order.
void visit_all(const kd_tree& tree, const point& q, std::size_t first, std::size_t last, int axis,
               std::vector<std::size_t>& places) {
  if (last - first <= kd_tree::leaf_size) {
    for (std::size_t i = first; i < last; ++i) places.push_back(i);
    return;
  }
  const std::size_t m = first + (last - first) / 2;
  places.push_back(m);
  const bool lower_first = tree.get_points()[tree.get_order()[m]][axis] - q[axis] >= 0.0;
  const int next = (axis + 1) % 3;
  visit_all(tree, q, lower_first ? first : m + 1, lower_first ? m : last, next, places);
  visit_all(tree, q, lower_first ? m + 1 : first, lower_first ? last : m, next, places);
}

double squared(const point& a, const point& b) {
  const point d = a - b;
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The points of each case: uniform, on a coarse grid (equal coordinates and
// equal distances) or every point twice (equal points).
enum class layout { uniform, grid, doubled };

TEST(kd_tree, nearest_and_radius_searches_match_brute_force_with_ties_broken_by_the_search_order) {
  struct set_case {
    const char* name;
    unsigned seed;
    int count;
    layout kind;
  };
  const set_case cases[] = {
      {"empty", 1, 0, layout::uniform},       {"one", 2, 1, layout::uniform},
      {"one leaf", 3, 8, layout::grid},       {"one split", 4, 9, layout::grid},
      {"uniform", 5, 2000, layout::uniform},  {"grid", 6, 1500, layout::grid},
      {"dense grid", 7, 3000, layout::grid},  {"doubled", 8, 1200, layout::doubled},
      {"doubled small", 9, 17, layout::doubled},
  };
  for (const set_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.seed);
    std::uniform_real_distribution<double> coord(-4.0, 4.0);
    std::uniform_int_distribution<int> grid(-4, 4);
    const auto make = [&] {
      return c.kind == layout::grid ? point(grid(random), grid(random), grid(random))
                                    : point(coord(random), coord(random), coord(random));
    };
    std::vector<point> points;
    while (static_cast<int>(points.size()) < c.count) {
      points.push_back(make());
      if (c.kind == layout::doubled && static_cast<int>(points.size()) < c.count) points.push_back(points.back());
    }
    std::shuffle(points.begin(), points.end(), random);
    const kd_tree tree(points);

    // The order is the one selecting each range's median over the indices.
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    struct range {
      std::size_t first, last;
      int axis;
    };
    std::vector<range> todo{{0, order.size(), 0}};
    while (!todo.empty()) {
      const range r = todo.back();
      todo.pop_back();
      if (r.last - r.first <= kd_tree::leaf_size) continue;
      const std::size_t m = r.first + (r.last - r.first) / 2;
      std::nth_element(order.begin() + static_cast<std::ptrdiff_t>(r.first),
                       order.begin() + static_cast<std::ptrdiff_t>(m),
                       order.begin() + static_cast<std::ptrdiff_t>(r.last),
                       [&](std::size_t a, std::size_t b) { return points[a][r.axis] < points[b][r.axis]; });
      todo.push_back({m + 1, r.last, (r.axis + 1) % 3});
      todo.push_back({r.first, m, (r.axis + 1) % 3});
    }
    EXPECT_EQ(tree.get_order(), order);

    for (int q = 0; q < 200; ++q) {
      // Grid queries also fall on the grid's half steps, equally far from
      // several points.
      point query = make();
      if (c.kind == layout::grid && q % 2 == 1) query = query + point(0.5, 0.5, 0.0);
      if (q % 7 == 0 && !points.empty()) query = points[static_cast<std::size_t>(q) % points.size()];
      const double radius = q % 4 == 0 ? 0.0 : 0.5 * (q % 4);
      const double limit = radius > 0.0 ? radius * radius : std::numeric_limits<double>::max();

      std::vector<std::size_t> places;
      visit_all(tree, query, 0, points.size(), 0, places);
      ASSERT_EQ(places.size(), points.size());
      double least = limit;
      std::int64_t expected = -1;
      for (const std::size_t i : places) {
        const double d = squared(points[order[i]], query);
        if (d < least) {
          least = d;
          expected = static_cast<std::int64_t>(order[i]);
        }
      }
      EXPECT_EQ(tree.nearest(query, radius), expected) << "query " << q;

      std::vector<std::size_t> inside;
      for (std::size_t i = 0; i < points.size(); ++i)
        if (squared(points[i], query) < limit) inside.push_back(i);
      if (radius > 0.0) {
        std::vector<std::size_t> found;
        tree.find_in_radius(query, radius, found);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, inside) << "query " << q;
      }
    }
  }
}

TEST(kd_tree, radius_search_finds_exactly_the_points_strictly_inside) {
  // Points on a coarse grid meet the radius exactly: those on it are left out.
  for (const bool coarse : {true, false}) {
    std::mt19937 random(coarse ? 5u : 6u);
    std::uniform_real_distribution<double> coord(-3.0, 3.0);
    std::uniform_int_distribution<int> grid(-3, 3);
    std::vector<point> points;
    for (int i = 0; i < 400; ++i)
      points.push_back(coarse ? point(grid(random), grid(random), grid(random))
                              : point(coord(random), coord(random), coord(random)));
    const kd_tree tree(points);
    for (int q = 0; q < 40; ++q) {
      const point query = coarse ? point(grid(random), grid(random), 0.0) : point(coord(random), coord(random), 0.0);
      const double radius = 0.5 + q % 3;
      std::vector<std::size_t> expected;
      for (std::size_t i = 0; i < points.size(); ++i) {
        const point d = points[i] - query;
        if (dot(d, d) < radius * radius) expected.push_back(i);
      }
      std::vector<std::size_t> found = {12345};  // appended to, not replaced
      tree.find_in_radius(query, radius, found);
      ASSERT_EQ(found.front(), 12345u);
      found.erase(found.begin());
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected) << "query " << q;
    }
  }
  std::vector<std::size_t> none;
  kd_tree().find_in_radius({0, 0, 0}, 1.0, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace oxel::math
