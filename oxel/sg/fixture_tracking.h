#pragma once

#include <array>
#include <cstdint>

namespace oxel::sg {

// Of the angles a + k * 360 that lie in [lo, hi], the one nearest to the
// current angle c (the first found on ties: upwards from a, then downwards).
// With none in range: lo when a < lo, hi when a > hi, else a itself.
double closest_angle_in_range(double a, double c, double lo, double hi);

// How dark a tracked light is `elapsed` ms into a large move (0 lit, 1
// dark): it fades out over `ease_in` ms, stays dark for `dark` ms and comes
// back over `ease_out` ms; a time of 0 makes its ramp instant. 0 once the
// move is over.
double large_move_darkness(std::int64_t elapsed, std::int64_t ease_in, std::int64_t dark, std::int64_t ease_out);

// What the editor remembers of one tracked light between frames.
struct fixture_tracking_state {
  bool tracking = false;
  double diameter = 0.0;
  // The I/O modes of the fixture's breaks 1 to 8 (0 unknown).
  std::array<int, 8> directions{};
};

}  // namespace oxel::sg
