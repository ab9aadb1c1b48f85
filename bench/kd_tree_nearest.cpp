// Nearest-within-radius search of the scene's kd-tree against nanoflann's
// single-index kd-tree (leaf size 8) on the same seeded points and queries,
// one thread: building over 1,000,000 points, then 1,000,000 queries.
// Goal: at least 0.8x nanoflann's query rate and 0.8x its build rate.
// All points within a radius (`find_in_radius`) against nanoflann's
// `radiusSearch`, unsorted, over the same tree and 100,000 queries of a
// larger radius (about 30 points each). Goal: at least 0.5x its query rate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nanoflann.hpp>
#include <random>
#include <vector>

#include "oxel/math/kd_tree.h"

namespace {

using point = oxel::math::kd_tree::point;
constexpr std::size_t point_count = 1000000;
constexpr std::size_t query_count = 1000000;
constexpr double radius = 0.01;

std::vector<point> random_points(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> coord(0.0, 1.0);
  std::vector<point> out(count);
  for (point& p : out) p = {coord(random), coord(random), coord(random)};
  return out;
}

const std::vector<point>& points() {
  static const std::vector<point> made = random_points(point_count, 20261218);
  return made;
}

const std::vector<point>& queries() {
  static const std::vector<point> made = random_points(query_count, 77);
  return made;
}

struct cloud {
  const std::vector<point>* pts;
  std::size_t kdtree_get_point_count() const { return pts->size(); }
  double kdtree_get_pt(std::size_t i, std::size_t dim) const { return (*pts)[i][static_cast<int>(dim)]; }
  template <class box>
  bool kdtree_get_bbox(box&) const {
    return false;
  }
};

// nanoflann's side of "nearest within the radius": one best entry whose
// worst distance starts at the squared radius.
struct nearest_within {
  double worst;
  std::size_t index = 0;
  bool found = false;
  bool full() const { return true; }
  bool addPoint(double distance, std::size_t i) {
    if (distance < worst) {
      worst = distance;
      index = i;
      found = true;
    }
    return true;
  }
  double worstDist() const { return worst; }
};

using nanoflann_tree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, cloud>, cloud, 3, std::size_t>;

void own_build(benchmark::State& state) {
  for (auto _ : state) {
    oxel::math::kd_tree tree(points());
    benchmark::DoNotOptimize(tree.get_order().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * point_count));
}

void nanoflann_build(benchmark::State& state) {
  const cloud c{&points()};
  for (auto _ : state) {
    nanoflann_tree tree(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(8));
    benchmark::DoNotOptimize(&tree);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * point_count));
}

void own_queries(benchmark::State& state) {
  const oxel::math::kd_tree tree(points());
  for (auto _ : state) {
    std::int64_t found = 0;
    for (const point& q : queries()) found += tree.nearest(q, radius) >= 0 ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * query_count));
}

void nanoflann_queries(benchmark::State& state) {
  const cloud c{&points()};
  const nanoflann_tree tree(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(8));
  for (auto _ : state) {
    std::int64_t found = 0;
    for (const point& q : queries()) {
      nearest_within result{radius * radius};
      tree.findNeighbors(result, q.data(), nanoflann::SearchParams(32, 0.0f, false));
      found += result.found ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * query_count));
}

constexpr std::size_t radius_query_count = 100000;
// About 30 of the million points lie in a ball of this radius.
constexpr double wide_radius = 0.0193;

void own_radius_queries(benchmark::State& state) {
  const oxel::math::kd_tree tree(points());
  std::vector<std::size_t> found;
  std::int64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (std::size_t q = 0; q < radius_query_count; ++q) {
      found.clear();
      tree.find_in_radius(queries()[q], wide_radius, found);
      total += static_cast<std::int64_t>(found.size());
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["found"] = static_cast<double>(total);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * radius_query_count));
}

void nanoflann_radius_queries(benchmark::State& state) {
  const cloud c{&points()};
  const nanoflann_tree tree(3, c, nanoflann::KDTreeSingleIndexAdaptorParams(8));
  std::vector<std::pair<std::size_t, double>> found;
  const nanoflann::SearchParams unsorted(32, 0.0f, false);
  std::int64_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (std::size_t q = 0; q < radius_query_count; ++q) {
      // nanoflann compares squared distances for its L2 metric.
      total += static_cast<std::int64_t>(tree.radiusSearch(queries()[q].data(), wide_radius * wide_radius, found, unsorted));
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["found"] = static_cast<double>(total);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * radius_query_count));
}

BENCHMARK(own_build)->Unit(benchmark::kMillisecond);
BENCHMARK(nanoflann_build)->Unit(benchmark::kMillisecond);
BENCHMARK(own_queries)->Unit(benchmark::kMillisecond);
BENCHMARK(nanoflann_queries)->Unit(benchmark::kMillisecond);
BENCHMARK(own_radius_queries)->Unit(benchmark::kMillisecond);
BENCHMARK(nanoflann_radius_queries)->Unit(benchmark::kMillisecond);

}  // namespace
