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

namespace {

// The search of `free_place_for_box` from one start; the place it ends at
// may lie below the shown part.
std::array<int, 2> search_from(const std::vector<canvas_rect>& occupied, std::array<int, 2> at,
                               std::array<int, 2> size, const canvas_rect& shown) {
  const int left = shown.position[0];
  const int right = shown.position[0] + shown.size[0];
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

// Whether the box lies in the shown part (a box wider than it at its left edge).
bool ends_inside(std::array<int, 2> at, std::array<int, 2> size, const canvas_rect& shown) {
  const bool across = at[0] >= shown.position[0] &&
                      (at[0] + size[0] <= shown.position[0] + shown.size[0] || at[0] == shown.position[0]);
  return across && at[1] >= shown.position[1] && at[1] + size[1] <= shown.position[1] + shown.size[1];
}

}  // namespace

std::array<int, 2> free_place_for_box(const std::vector<canvas_rect>& occupied, std::array<int, 2> wanted,
                                      std::array<int, 2> size, const canvas_rect& shown) {
  const std::array<int, 2> found = search_from(occupied, wanted, size, shown);
  if (ends_inside(found, size, shown)) return found;
  // Past the bottom of what the view shows: the first free place of the
  // shown part from its top, else its centre, where the box is seen even
  // when it covers another.
  const std::array<int, 2> top = search_from(occupied, shown.position, size, shown);
  if (ends_inside(top, size, shown)) return top;
  return {shown.position[0] + std::max(0, (shown.size[0] - size[0]) / 2),
          shown.position[1] + std::max(0, (shown.size[1] - size[1]) / 2)};
}

}  // namespace oxel::graph
