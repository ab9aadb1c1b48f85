#pragma once

#include <array>
#include <vector>

namespace oxel::graph {

// A rectangle of the graph canvas: its top-left corner and its size.
struct canvas_rect {
  std::array<int, 2> position{0, 0};
  std::array<int, 2> size{0, 0};
};

// The first place, from `wanted` rightwards one box width plus a gap at a
// time, where a box of `size` overlaps none of `occupied` (gaps included).
std::array<int, 2> free_place_for_box(const std::vector<canvas_rect>& occupied, std::array<int, 2> wanted,
                                      std::array<int, 2> size);

}  // namespace oxel::graph
