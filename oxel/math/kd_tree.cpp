#include "oxel/math/kd_tree.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace oxel::math {

namespace {

double squared_distance(const kd_tree::point& a, const kd_tree::point& b) {
  const double dx = a[0] - b[0];
  const double dy = a[1] - b[1];
  const double dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void kd_tree::build(std::vector<point> points) {
  points_ = std::move(points);
  order_.resize(points_.size());
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  arrange(0, order_.size(), 0);
}

void kd_tree::arrange(std::size_t first, std::size_t last, int axis) {
  // Iterates on the upper half to keep the recursion to one side.
  while (last - first > leaf_size) {
    const std::size_t middle = first + (last - first) / 2;
    const std::vector<point>& p = points_;
    std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(first),
                     order_.begin() + static_cast<std::ptrdiff_t>(middle),
                     order_.begin() + static_cast<std::ptrdiff_t>(last),
                     [&p, axis](std::size_t a, std::size_t b) { return p[a][axis] < p[b][axis]; });
    const int next = (axis + 1) % 3;
    arrange(first, middle, next);
    first = middle + 1;
    axis = next;
  }
}

void kd_tree::find_nearest(const point& query, std::size_t first, std::size_t last, int axis, std::size_t& best,
                           double& best_distance) const {
  const std::size_t count = last - first;
  if (count <= leaf_size) {
    for (std::size_t i = first; i < last; ++i) {
      const double d = squared_distance(points_[order_[i]], query);
      if (d < best_distance) {
        best_distance = d;
        best = i;
      }
    }
    return;
  }
  const std::size_t middle = first + count / 2;
  const point& m = points_[order_[middle]];
  const double d = squared_distance(m, query);
  if (d < best_distance) {
    best_distance = d;
    best = middle;
  }
  const double gap = m[axis] - query[axis];
  if (best_distance == 0.0) return;
  const int next = (axis + 1) % 3;
  if (gap >= 0.0) {
    find_nearest(query, first, middle, next, best, best_distance);
    if (gap * gap < best_distance) find_nearest(query, middle + 1, last, next, best, best_distance);
  } else {
    find_nearest(query, middle + 1, last, next, best, best_distance);
    if (gap * gap < best_distance) find_nearest(query, first, middle, next, best, best_distance);
  }
}

std::int64_t kd_tree::nearest(const point& query, double radius) const {
  std::size_t best = order_.size();
  double best_distance = radius > 0.0 ? radius * radius : std::numeric_limits<double>::max();
  find_nearest(query, 0, order_.size(), 0, best, best_distance);
  return best == order_.size() ? -1 : static_cast<std::int64_t>(order_[best]);
}

void kd_tree::find_in_radius(const point& query, double radius, std::vector<std::size_t>& found) const {
  find_in_radius(query, radius * radius, 0, order_.size(), 0, found);
}

void kd_tree::find_in_radius(const point& query, double radius_squared, std::size_t first, std::size_t last,
                             int axis, std::vector<std::size_t>& found) const {
  const std::size_t count = last - first;
  if (count <= leaf_size) {
    for (std::size_t i = first; i < last; ++i)
      if (squared_distance(points_[order_[i]], query) < radius_squared) found.push_back(order_[i]);
    return;
  }
  const std::size_t middle = first + count / 2;
  const point& m = points_[order_[middle]];
  if (squared_distance(m, query) < radius_squared) found.push_back(order_[middle]);
  const double gap = m[axis] - query[axis];
  const bool near_split = gap * gap <= radius_squared;
  const int next = (axis + 1) % 3;
  if (gap > 0.0 || near_split) find_in_radius(query, radius_squared, first, middle, next, found);
  if (gap < 0.0 || near_split) find_in_radius(query, radius_squared, middle + 1, last, next, found);
}

}  // namespace oxel::math
