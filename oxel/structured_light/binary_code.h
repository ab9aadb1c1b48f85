#pragma once

#include <vector>

namespace oxel::structured_light {

// A code of `bit_count` bits over positions 0 .. resolution - 1, bit 0 first:
// the bars a projector shows to tell its positions apart, and the delay
// analyser's counter. bit and decode are plain binary (the counter); the
// pattern frames show each position's Gray code, position ^ (position >> 1),
// so neighbouring stripes differ in one frame and a decoder that turns the
// Gray value back reads the position itself.
class binary_code {
 public:
  binary_code() = default;
  binary_code(int resolution, int bit_count) : resolution_(resolution), max_iteration_(bit_count) {}

  void set(int resolution, int bit_count) {
    resolution_ = resolution;
    max_iteration_ = bit_count;
  }
  int get_resolution() const { return resolution_; }
  int get_bit_count() const { return max_iteration_; }

  // How the bit patterns are framed: 1 adds 2 x (pattern size / resolution,
  // rounded) sub-position frames, 2 follows every pattern by its inverse,
  // 3 adds one all-white reference frame, any other mode shows the bits alone.
  int code_mode = 0;
  // The drawing size in pixels when a draw is given no size of its own.
  int pattern_size = 0;
  // Whether the rows are coded after the columns.
  bool both_axes = false;
  // A further setting kept for the calibration that owns the code.
  int option = 0;

  // The number of pattern frames that code one axis.
  int get_frame_count_per_axis() const;
  // The frames of a whole sequence: one axis, or columns then rows.
  int frame_count() const { return both_axes ? 2 * get_frame_count_per_axis() : get_frame_count_per_axis(); }
  // Whether frame `frame` lights the stripe of `position` (0 .. resolution
  // - 1) at sub-position `sub` (0 .. pixels per position - 1); false for a
  // frame outside the sequence. A bit frame k lights bit k of the Gray code.
  bool lit(int frame, int position, int sub) const;
  // Draws frame `frame` as white stripes over a width x height orthographic
  // area, added to what is there, with the depth test off; both states come
  // back afterwards. Sizes of 0 or less take the pattern size. Frames from
  // get_frame_count_per_axis() on are rows when both axes are coded.
  void draw_pattern(int frame, int width, int height) const;

  // Bit `iteration` of `position`: (position >> iteration) & 1. An iteration
  // not below the bit count or a position not below the resolution is
  // reported, each at most once per second; a shift outside 0..30 gives 0.
  int bit(int iteration, int position) const;
  // The value whose bit i is 1 exactly when state i is above 0, over the
  // first bit-count states (missing ones count as 0); 0 without bits. A
  // count of states other than the bit count is reported at most once per
  // second, never in the first second after the first call.
  int decode(const std::vector<int>& states) const;

 private:
  int resolution_ = 0;
  int max_iteration_ = 0;
};

}  // namespace oxel::structured_light
