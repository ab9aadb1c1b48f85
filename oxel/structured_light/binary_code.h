#pragma once

#include <cstdint>
#include <vector>

namespace oxel::structured_light {

// The frames a projector shows so that a camera can tell, for every camera
// pixel, which projector column and row lit it. Code position i is shown as
// its Gray value i ^ (i >> 1), one bit per frame, bit 0 in the first frame of
// an axis. An acquisition is the frames 0 .. get_total_frame_count() - 1 (the
// x axis, then the y axis, then the Gaussian reference frame in mode 0),
// followed by white at get_total_frame_count() and black one after it. A
// plain value; the delay analyser also uses it as its bar counter (get_bit,
// decode).
struct binary_code {
  // Pattern modes.
  static constexpr std::uint32_t gaussian_grid = 0;    // stripes, then one frame of spots at the cell centres
  static constexpr std::uint32_t sliding_pattern = 1;  // stripes, then slide lines in each axis
  static constexpr std::uint32_t gray_inverted = 2;    // one-pixel lines, each bit followed by its inverse
  static constexpr std::uint32_t stripe_edges = 3;     // the edges of the lit stripes, then every edge
  static constexpr std::uint32_t plain_stripes = 4;    // stripes alone

  // Code positions per axis.
  std::int32_t resolution_ = 0;
  // Code bits per axis.
  std::int32_t max_iteration_ = 0;
  std::uint32_t pattern_mode_ = 0;
  // The size of the drawn pattern in projector pixels, used where a draw is given none.
  std::int32_t total_resolution_ = 0;
  // Whether the rows are coded after the columns.
  bool both_axes_ = false;
  // A further setting kept for the owner of the code.
  std::int32_t option_ = 0;

  // The bits that code `resolution` positions: log2 rounded to the nearest
  // integer, in single precision; 0 below one position.
  static std::int32_t bit_count_for(std::int32_t resolution);

  std::int32_t resolution() const { return resolution_; }
  // Twice the projector pixels per code position, rounded: the slide frames
  // of one axis in mode 1; 0 without positions.
  std::int32_t get_slide_count() const;
  // Mode 1: bits + slides; mode 2: 2 x bits; mode 3: bits + 1; other modes: bits.
  std::int32_t get_frame_count_per_axis() const;
  // The frames before white: the frames of one axis, or of both, plus the
  // reference frame in mode 0. An acquisition holds this count + 2 pictures.
  std::int32_t get_total_frame_count() const;

  // (position >> iteration) & 1; an iteration not below max_iteration_ or a
  // position not below resolution_ is reported (at most once a second per
  // site) and the bit is returned all the same. A shift outside 0 .. 31 gives 0.
  int get_bit(int iteration, int position) const;
  // The value whose bit i is 1 exactly when state i is above 0, over the
  // first max_iteration_ states (missing ones count as 0); 0 without bits. A
  // count of states other than the bit count is reported at most once per
  // second, never in the first second after the first call.
  int decode(const std::vector<int>& states) const;

  // Frame `frame` drawn over a width x height area, as the free draw_pattern
  // does, except that the code frames of mode 2 on an area larger than the
  // code are stretched over it: each position a stripe of (extent /
  // resolution_) pixels, as the effects show them over a whole layer.
  void draw_pattern(int frame, int width, int height) const;
};

// Draws frame `frame_index` of `code` into the current GL target, width x
// height projector pixels (0 or less: total_resolution_), with additive
// blending: the caller fills the background black first. Stripes, spots and
// the white frame take the current colour; slide and edge lines are white.
// Depth testing, blending, line smoothing, the line width and both matrices
// come back as they were; the colour ends opaque white and the blend factors
// (source alpha, one minus source alpha).
void draw_pattern(const binary_code& code, int frame_index, int width, int height);

}  // namespace oxel::structured_light
