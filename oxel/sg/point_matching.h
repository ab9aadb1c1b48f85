#pragma once

#include <cstddef>
#include <vector>

#include "oxel/math/kd_tree.h"
#include "oxel/math/vector.h"

namespace oxel::sg {

// The index of the point whose projection (window pixels, y downwards from
// the viewport's top) lies nearest to the mouse and closer than the maximum
// distance; the earlier point wins a tie. -1 when none qualifies.
int pick_nearest_projected_point(double mouse_x, double mouse_y, double max_distance,
                                 const std::vector<math::vector<3, double>>& points, const double modelview[16],
                                 const double projection[16], const int viewport[4]);

// The closest-point step of the editor's point-set alignment: each source
// point is paired with its nearest target within the maximum distance (any
// distance when it is not above 0). Above 1000 source points the step runs
// on several threads: the pairs then come in any order but stay paired.
class point_matcher {
 public:
  static constexpr std::size_t parallel_threshold = 1000;

  // Empties both lists, then matches.
  void run_step(const std::vector<math::vector<3, double>>& source, const math::kd_tree& targets,
                double max_distance);
  // Appends the matches of the source points to the two lists.
  void match(const std::vector<math::vector<3, double>>& source, const math::kd_tree& targets, double max_distance);

  std::vector<std::size_t> source_indices;
  std::vector<std::size_t> target_indices;
};

}  // namespace oxel::sg
