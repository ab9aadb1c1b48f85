#include "oxel/graph/ui/module_placement.h"

#include <algorithm>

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
                                      std::array<int, 2> size, const canvas_rect& shown) {
  const int left = shown.position[0];
  const int right = shown.position[0] + shown.size[0];
  std::array<int, 2> at = wanted;
  // Each step passes a box or goes a row down; below every box a row is
  // free, so this many steps always end.
  const std::size_t steps = (occupied.size() + 2) * (occupied.size() + 2);
  for (std::size_t step = 0; step < steps; ++step) {
    if (at[0] + size[0] > right && at[0] > left) {
      at = {left, at[1] + size[1] + box_gap};
      continue;
    }
    const canvas_rect* hit = nullptr;
    for (const canvas_rect& r : occupied)
      if (overlaps(r, at, size)) hit = &r;
    if (hit == nullptr) return at;
    at[0] = hit->position[0] + hit->size[0] + box_gap + 1;
  }
  // Not reached for a finite list; below everything is free in any case.
  int bottom = at[1];
  for (const canvas_rect& r : occupied) bottom = std::max(bottom, r.position[1] + r.size[1] + box_gap + 1);
  return {left, bottom};
}

}  // namespace oxel::graph
