#pragma once

#include <array>
#include <vector>

namespace oxel::graph {

// A rectangle of the graph canvas: its top-left corner and its size.
struct canvas_rect {
  std::array<int, 2> position{0, 0};
  std::array<int, 2> size{0, 0};
};

// The first place for a box of `size` that overlaps none of `occupied`
// (gaps included): from `wanted` rightwards past each box in the way; a box
// that would cross the right edge of `shown` (the part of the canvas the
// view shows) starts again at its left edge one row further down. A place
// below the shown part is not taken: the first free place from the shown
// part's top is, else its centre (covering what is there).
std::array<int, 2> free_place_for_box(const std::vector<canvas_rect>& occupied, std::array<int, 2> wanted,
                                      std::array<int, 2> size, const canvas_rect& shown);

}  // namespace oxel::graph
