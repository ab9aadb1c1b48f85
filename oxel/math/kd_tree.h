#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "oxel/math/vector.h"

namespace oxel::math {

// Nearest-point search over a fixed set of 3D points. The tree allocates no
// nodes: `order` holds indices into the points, arranged so that every range
// of more than 8 entries has its median (along the range's axis, cycling x,
// y, z) at first + count / 2, the lower entries before it and the higher ones
// after it. Ranges of at most 8 entries are leaves scanned in full. Each
// place of the order also keeps a copy of its point, so the build and the
// searches read one contiguous array. Searches only read the tree, so any
// number of threads may search it at once.
class kd_tree {
 public:
  using point = vector<3, double>;
  static constexpr std::size_t leaf_size = 8;

  kd_tree() = default;
  explicit kd_tree(std::vector<point> points) { build(std::move(points)); }

  // Takes the points (never reordered) and arranges the index array.
  void build(std::vector<point> points);

  const std::vector<point>& get_points() const { return points_; }
  const std::vector<std::size_t>& get_order() const { return order_; }

  // Searches order[first, last) split along `axis`: `best` (a position in
  // the order array) and `best_distance` (squared) change only for a point
  // strictly closer than the current best distance. Start with best = the
  // order's size and best_distance = radius² (or the largest double).
  void find_nearest(const point& query, std::size_t first, std::size_t last, int axis, std::size_t& best,
                    double& best_distance) const;

  // The index (into the points) of the point nearest to the query and
  // strictly within the radius; a radius that is not positive means no
  // limit. -1 when there is none.
  std::int64_t nearest(const point& query, double radius) const;

  // Appends the indices (into the points) of every point strictly closer
  // than `radius` to the query, in the order the tree visits them.
  void find_in_radius(const point& query, double radius, std::vector<std::size_t>& found) const;

 private:
  // One place of the order with a copy of its point.
  struct entry {
    point position;
    std::size_t index;
  };

  void arrange(std::size_t first, std::size_t last, int axis);
  template <int axis>
  void select_median(std::size_t first, std::size_t middle, std::size_t last);
  void search_nearest(const point& query, std::size_t first, std::size_t last, int axis, point offsets,
                      std::size_t& best, double& best_distance) const;
  void find_in_radius(const point& query, double radius_squared, std::size_t first, std::size_t last, int axis,
                      std::vector<std::size_t>& found) const;

  std::vector<point> points_;
  std::vector<std::size_t> order_;
  std::vector<entry> entries_;  // the order's places, each with its point
};

}  // namespace oxel::math
