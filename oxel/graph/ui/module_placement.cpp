#include "oxel/graph/ui/module_placement.h"

namespace oxel::graph {
namespace {

// Space kept free around a box, so that two boxes never touch.
constexpr int box_gap = 16;

bool overlaps(const canvas_rect& r, std::array<int, 2> at, std::array<int, 2> size) {
  for (int axis = 0; axis < 2; ++axis)
    if (at[axis] >= r.position[axis] + r.size[axis] + box_gap || r.position[axis] >= at[axis] + size[axis] + box_gap)
      return false;
  return true;
}

}  // namespace

std::array<int, 2> free_place_for_box(const std::vector<canvas_rect>& occupied, std::array<int, 2> wanted,
                                      std::array<int, 2> size) {
  std::array<int, 2> at = wanted;
  // Each step clears at least one box, so as many steps as boxes always end.
  for (std::size_t tries = 0; tries <= occupied.size(); ++tries) {
    const canvas_rect* hit = nullptr;
    for (const canvas_rect& r : occupied)
      if (overlaps(r, at, size)) hit = &r;
    if (hit == nullptr) return at;
    at[0] = hit->position[0] + hit->size[0] + box_gap + 1;
  }
  return at;
}

}  // namespace oxel::graph
