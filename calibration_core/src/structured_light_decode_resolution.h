#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calibration_core/src/structured_light_decode_values.h"
#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::calibration::detail {

// The pairs of one texel slice of `tile`'s paired values whose stripes the
// camera does not resolve in a part of its view. Where a camera resolves a
// pair's stripes, its pixels between their edges show a good share of what
// white and black differ by; where no more than a few of a part's pixels
// show a quarter of it, the stripes are finer than the camera's pixels and
// lens there, and what the pair's pictures differ by is the light's change
// and the surface's own texture under the stripes, never the code's
// position. Parts are blocks of 32 x 32 pixels of the pictures (a tile
// starts at a block's corner), judged on an eighth of the pixels of each
// row (in steps that shift from row to row, so that no stripes fall alike
// on all of them) that white and black tell apart by `least_contrast` (in
// levels of the three channels' sum) at least; a pair's difference is its
// value and the margin `light` took off it. Other codes than paired bits
// have none.
//
// What white and black differ by at the pixels judged, read once for all
// the slices of a tile: row after row, each row's judged pixels in order,
// `not_judged` where they differ by less than `least_contrast`. Empty for other codes
// than paired bits.
class resolution_samples {
 public:
  resolution_samples(const std::vector<picture<3>>& pictures, const structured_light::binary_code& code,
                     const picture_tile& tile, int least_contrast);
  // The first judged pixel of row y, and where its samples start.
  static int first_column(int y);
  std::size_t row_start(int y) const { return row_starts_[static_cast<std::size_t>(y)]; }
  bool empty() const { return contrasts_.empty(); }
  const std::int16_t* contrasts() const { return contrasts_.data(); }
  static constexpr std::int16_t not_judged = -32768;

 private:
  std::vector<std::int16_t> contrasts_;
  std::vector<std::size_t> row_starts_;
};

class pair_resolution {
 public:
  pair_resolution(const resolution_samples& samples, const structured_light::binary_code& code,
                  const picture_tile& tile, int slice, const std::vector<pair_light>& light);
  // Takes row y of the tile, its texels as pack_decode_values writes them.
  void count_row(int y, const std::uint16_t* texels);
  // Marks each value of an unresolved pair in its block: it keeps its sign
  // and becomes `unresolved_mark` from none (beyond any difference), which
  // the decode program takes as a pair that tells nothing there.
  void mark(std::uint16_t* values) const;

  static constexpr int unresolved_mark = 8192;

 private:
  struct block {
    int counted = 0;
    std::array<int, 4> shown{};
  };
  const resolution_samples& samples_;
  picture_tile tile_;
  int lanes_ = 0;
  std::array<int, 4> taken_off_{};
  int blocks_x_ = 0;
  std::vector<block> blocks_;
};

}  // namespace oxel::calibration::detail
