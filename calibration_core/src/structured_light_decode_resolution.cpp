/*
 * Finds the blocks of a tile where a pair's stripes are too fine for the camera and overwrites
 * that pair's values there. `resolution_samples` reads the white-to-black contrast of a sparse set
 * of pixels once per tile. For each slice of up to four values, a `pair_resolution` compares those
 * contrasts with the rows given to `count_row`, and `mark` then rewrites the blocks that fell
 * short. Both classes walk a row's columns in the same order, which keeps contrasts and texels
 * matched, so `mark` belongs after the last row is counted.
 */
#include "calibration_core/src/structured_light_decode_resolution.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "calibration_core/src/structured_light_decode_tiles.h"

namespace oxel::calibration::detail {

namespace {

constexpr int block_side = 32;
// Each row is judged on every eighth pixel, from a column that moves by
// three from row to row.
constexpr int sample_step = 8;
constexpr int sample_shift = 3;
// Tiles start at multiples of the blocks' side (and so of the samples'
// step): a tile's blocks and samples are those of the whole pictures.
static_assert(decode_tile_alignment % block_side == 0 && block_side % sample_step == 0);
// A block is judged on this many counted pixels at least.
constexpr int fewest_samples = 16;
// A pair's stripes show where its difference reaches a quarter of what
// white and black differ by, in more than a twentieth of the block's pixels.
constexpr int contrast_divisor = 4;
constexpr int shown_divisor = 20;

int sum_at(const std::uint8_t* pixel) { return pixel[0] + pixel[1] + pixel[2]; }

}  // namespace

// Three and eight share no factor, so eight successive rows start at 0, 3, 6, 1, 4, 7, 2, 5 and
// reach every column. A full block gets 32 x 4 = 128 samples.
int resolution_samples::first_column(int y) { return (sample_shift * y) % sample_step; }

resolution_samples::resolution_samples(const std::vector<picture<3>>& pictures,
                                       const structured_light::binary_code& code, const picture_tile& tile,
                                       int least_contrast) {
  // Leaves the samples empty, which keeps `lanes_` at 0 in `pair_resolution` and turns its
  // counting and marking into no-ops.
  if (code.pattern_mode_ != structured_light::binary_code::gray_inverted) return;
  const picture<3>& white = pictures[static_cast<std::size_t>(code.get_total_frame_count())];
  const picture<3>& black = pictures[static_cast<std::size_t>(code.get_total_frame_count()) + 1];
  row_starts_.resize(static_cast<std::size_t>(tile.height));
  contrasts_.reserve(static_cast<std::size_t>(tile.height) *
                     static_cast<std::size_t>((tile.width + sample_step - 1) / sample_step));
  for (int y = 0; y < tile.height; ++y) {
    // Rows can differ in their number of samples, so each start is stored: at width 12, row 0
    // samples columns 0 and 8, row 1 columns 3 and 11, row 2 only column 6.
    row_starts_[static_cast<std::size_t>(y)] = contrasts_.size();
    const std::size_t row = (static_cast<std::size_t>(tile.y + y) * static_cast<std::size_t>(white.width()) +
                             static_cast<std::size_t>(tile.x)) * 3;
    const std::uint8_t* lit = white.data() + row;
    const std::uint8_t* dark = black.data() + row;
    for (int x = first_column(y); x < tile.width; x += sample_step) {
      const int contrast = sum_at(lit + 3 * x) - sum_at(dark + 3 * x);
      // The sums reach at most 765, so a contrast fits 16 bits. Skipped pixels still take an
      // entry, as `count_row` advances one entry per step.
      contrasts_.push_back(contrast >= least_contrast ? static_cast<std::int16_t>(contrast) : not_judged);
    }
  }
}

// Keeps a reference to `samples`, which must outlive the counting and come from the same tile.
pair_resolution::pair_resolution(const resolution_samples& samples, const structured_light::binary_code& code,
                                 const picture_tile& tile, int slice, const std::vector<pair_light>& light)
    : samples_(samples), tile_(tile) {
  if (samples.empty()) return;
  // The last slice may be partly filled: with 10 values, slice 2 has 10 - 8 = 2 lanes.
  lanes_ = std::clamp(decode_value_count(code) - 4 * slice, 0, 4);
  if (lanes_ == 0) return;
  for (int lane = 0; lane < lanes_; ++lane) {
    const auto v = static_cast<std::size_t>(4 * slice + lane);
    if (v < light.size()) taken_off_[static_cast<std::size_t>(lane)] = taken_off(light[v]);
  }
  blocks_x_ = (tile.width + block_side - 1) / block_side;
  blocks_.resize(static_cast<std::size_t>(blocks_x_) * static_cast<std::size_t>((tile.height + block_side - 1) / block_side));
}

void pair_resolution::count_row(int y, const std::uint16_t* texels) {
  if (lanes_ == 0) return;
  const std::int16_t* contrast = samples_.contrasts() + samples_.row_start(y);
  block* blocks = blocks_.data() + static_cast<std::size_t>(y / block_side) * static_cast<std::size_t>(blocks_x_);
  for (int x = resolution_samples::first_column(y); x < tile_.width; x += sample_step, ++contrast) {
    if (*contrast == resolution_samples::not_judged) continue;
    block& b = blocks[x / block_side];
    ++b.counted;
    const std::uint16_t* texel = texels + static_cast<std::size_t>(x) * 4;
    // With a contrast of 200, a difference of 40 and 10 taken off, 4 * 50 reaches 200 and the
    // pixel counts as shown.
    for (int lane = 0; lane < lanes_; ++lane)
      if (contrast_divisor * (std::abs(texel[lane] - value_offset) + taken_off_[static_cast<std::size_t>(lane)]) >=
          *contrast)
        ++b.shown[static_cast<std::size_t>(lane)];
  }
}

void pair_resolution::mark(std::uint16_t* values) const {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const block& b = blocks_[i];
    // Too few samples give no verdict, so the block keeps its values.
    if (b.counted < fewest_samples) continue;
    const int x0 = static_cast<int>(i % static_cast<std::size_t>(blocks_x_)) * block_side;
    const int y0 = static_cast<int>(i / static_cast<std::size_t>(blocks_x_)) * block_side;
    const int x1 = std::min(tile_.width, x0 + block_side), y1 = std::min(tile_.height, y0 + block_side);
    for (int lane = 0; lane < lanes_; ++lane) {
      // Of 128 counted pixels, 7 shown keep the pair (140 >= 128), while 6 do not (120).
      if (shown_divisor * b.shown[static_cast<std::size_t>(lane)] >= b.counted) continue;
      for (int y = y0; y < y1; ++y) {
        std::uint16_t* texel = values + (static_cast<std::size_t>(y) * static_cast<std::size_t>(tile_.width) +
                                         static_cast<std::size_t>(x0)) * 4 + static_cast<std::size_t>(lane);
        for (int x = x0; x < x1; ++x, texel += 4) {
          // A difference of zero has no sign to keep and takes the positive mark.
          const int d = *texel - value_offset;
          *texel = static_cast<std::uint16_t>(value_offset + (d < 0 ? -unresolved_mark : unresolved_mark));
        }
      }
    }
  }
}

}  // namespace oxel::calibration::detail
