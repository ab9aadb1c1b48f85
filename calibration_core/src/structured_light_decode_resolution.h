#pragma once

#include <array>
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
// position. Parts are blocks of 32 x 32 pixels of the tile, judged on an
// eighth of the pixels of each row (in steps that shift from row to row,
// so that no stripes fall alike on all of them) that white and black tell
// apart by `least_contrast` (in levels of the three channels' sum) at
// least; a pair's difference is its value and the margin `light` took off
// it. Other codes than paired bits have none.
class pair_resolution {
 public:
  pair_resolution(const std::vector<picture<3>>& pictures, const structured_light::binary_code& code,
                  const picture_tile& tile, int slice, int least_contrast, const std::vector<pair_light>& light);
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
  const picture<3>* white_ = nullptr;
  const picture<3>* black_ = nullptr;
  picture_tile tile_;
  int lanes_ = 0;
  int least_contrast_ = 0;
  std::array<int, 4> taken_off_{};
  int blocks_x_ = 0;
  std::vector<block> blocks_;
};

}  // namespace oxel::calibration::detail
