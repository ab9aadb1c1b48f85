#include "oxel/math/kd_tree.h"

#include <algorithm>
#include <limits>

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
  entries_.resize(points_.size());
  for (std::size_t i = 0; i < points_.size(); ++i) entries_[i] = {points_[i], i};
  arrange(0, entries_.size(), 0);
  order_.resize(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) order_[i] = entries_[i].index;
}

template <int axis>
void kd_tree::select_median(std::size_t first, std::size_t middle, std::size_t last) {
  // The entries carry their points, so the selection reads no other array.
  std::nth_element(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                   entries_.begin() + static_cast<std::ptrdiff_t>(middle),
                   entries_.begin() + static_cast<std::ptrdiff_t>(last),
                   [](const entry& a, const entry& b) { return a.position[axis] < b.position[axis]; });
}

void kd_tree::arrange(std::size_t first, std::size_t last, int axis) {
  // Iterates on the upper half to keep the recursion to one side.
  while (last - first > leaf_size) {
    const std::size_t middle = first + (last - first) / 2;
    switch (axis) {
      case 0: select_median<0>(first, middle, last); break;
      case 1: select_median<1>(first, middle, last); break;
      default: select_median<2>(first, middle, last); break;
    }
    const int next = (axis + 1) % 3;
    arrange(first, middle, next);
    first = middle + 1;
    axis = next;
  }
}

void kd_tree::find_nearest(const point& query, std::size_t first, std::size_t last, int axis, std::size_t& best,
                           double& best_distance) const {
  search_nearest(query, first, last, axis, point{0.0, 0.0, 0.0}, best, best_distance);
}

void kd_tree::search_nearest(const point& query, std::size_t first, std::size_t last, int axis, point offsets,
                             std::size_t& best, double& best_distance) const {
  const entry* const e = entries_.data();
  // Descends into the near half at once; the far halves wait on the
  // recursion. `offsets` holds, per axis, the distance from the query to
  // the planes that bound the current range on the query's far side.
  while (last - first > leaf_size) {
    const std::size_t middle = first + (last - first) / 2;
    const point& m = e[middle].position;
    const double d = squared_distance(m, query);
    if (d < best_distance) {
      best_distance = d;
      best = middle;
    }
    if (best_distance == 0.0) return;
    const double gap = m[axis] - query[axis];
    const int next = axis == 2 ? 0 : axis + 1;
    std::size_t far_first = middle + 1;
    std::size_t far_last = last;
    if (gap >= 0.0) {
      last = middle;
    } else {
      far_first = first;
      far_last = middle;
      first = middle + 1;
    }
    point far_offsets = offsets;
    far_offsets[axis] = gap;
    search_nearest(query, first, last, next, offsets, best, best_distance);
    // Every point of the far half is at least this far (squared) from the
    // query, summed as a point's own distance is, so that rounding never
    // lets the bound pass it.
    const double bound = squared_distance(far_offsets, point{0.0, 0.0, 0.0});
    if (!(bound < best_distance)) return;
    first = far_first;
    last = far_last;
    axis = next;
    offsets = far_offsets;
  }
  for (std::size_t i = first; i < last; ++i) {
    const double d = squared_distance(e[i].position, query);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
}

std::int64_t kd_tree::nearest(const point& query, double radius) const {
  std::size_t best = order_.size();
  double best_distance = radius > 0.0 ? radius * radius : std::numeric_limits<double>::max();
  find_nearest(query, 0, order_.size(), 0, best, best_distance);
  return best == order_.size() ? -1 : static_cast<std::int64_t>(order_[best]);
}

void kd_tree::find_in_radius(const point& query, double radius, std::vector<std::size_t>& found) const {
  find_in_radius(query, radius * radius, 0, entries_.size(), 0, found);
}

void kd_tree::find_in_radius(const point& query, double radius_squared, std::size_t first, std::size_t last,
                             int axis, std::vector<std::size_t>& found) const {
  const std::size_t count = last - first;
  const entry* const e = entries_.data();
  if (count <= leaf_size) {
    for (std::size_t i = first; i < last; ++i)
      if (squared_distance(e[i].position, query) < radius_squared) found.push_back(e[i].index);
    return;
  }
  const std::size_t middle = first + count / 2;
  const point& m = e[middle].position;
  if (squared_distance(m, query) < radius_squared) found.push_back(e[middle].index);
  const double gap = m[axis] - query[axis];
  const bool near_split = gap * gap <= radius_squared;
  const int next = axis == 2 ? 0 : axis + 1;
  if (gap > 0.0 || near_split) find_in_radius(query, radius_squared, first, middle, next, found);
  if (gap < 0.0 || near_split) find_in_radius(query, radius_squared, middle + 1, last, next, found);
}

}  // namespace oxel::math
