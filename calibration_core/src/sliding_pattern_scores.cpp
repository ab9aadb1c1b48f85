/*
 * Turns a run of slide pictures into windowed mean scores through two stages of running sums,
 * first down the columns and then along each row, so the cost per pixel does not grow with the
 * radii. The buffers are members that each call of compute rewrites, so scores must be read before
 * the next call and one object cannot serve two threads at once.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calibration_core/src/sliding_pattern_internal.h"

namespace oxel::calibration::detail {

// Only references and a pointer are kept, so the pictures, the black intensities and the gains
// must outlive this object. The first picture's size is used for them all.
slide_score_band::slide_score_band(const std::vector<picture<3>>& pictures, const std::vector<std::uint8_t>& black,
                                   const std::vector<std::vector<float>>* gains)
    : pictures_(pictures), black_(black), gains_(gains) {
  if (!pictures.empty()) {
    width_ = pictures.front().width();
    height_ = pictures.front().height();
  }
}

void slide_score_band::compute(int first, int slides, int y0, int y1, int radius_x, int radius_y) {
  const auto width = static_cast<std::size_t>(width_);
  const std::size_t band_pixels = static_cast<std::size_t>(std::max(0, y1 - y0)) * width;
  scores_.resize(band_pixels * static_cast<std::size_t>(std::max(0, slides)));
  // The resize comes first, so an empty band or no slides leaves the scores empty rather than
  // stale.
  if (band_pixels == 0 || slides <= 0) return;
  // The rows the band's windows reach.
  const int top = std::max(0, y0 - radius_y);
  const int bottom = std::min(height_, y1 + radius_y);
  // One row more than the band reaches: the top row stays zero for every slide, so a window
  // starting at `top` needs no special case. With y0 = 10, y1 = 12 and radius_y = 3, top is 7,
  // bottom 15, and row 10 takes sums row 7 less row 0.
  columns_.assign((static_cast<std::size_t>(bottom - top) + 1) * width, 0);
  row_.assign(width + 1, 0);
  for (int s = 0; s < slides; ++s) {
    const std::uint8_t* slide = pictures_[static_cast<std::size_t>(first + s)].data();
    const std::size_t index = static_cast<std::size_t>(first + s);
    // A gain list is indexed by picture row, not band row, so it must reach row bottom - 1.
    const std::vector<float>* gain =
        gains_ != nullptr && index < gains_->size() && !(*gains_)[index].empty() ? &(*gains_)[index] : nullptr;
    // columns_ row r - top + 1: the light summed down each column from row top to row r.
    for (int r = top; r < bottom; ++r) {
      const std::uint8_t* rgb = slide + static_cast<std::size_t>(r) * width * 3;
      const std::uint8_t* dark = black_.data() + static_cast<std::size_t>(r) * width;
      const std::uint32_t* above = columns_.data() + static_cast<std::size_t>(r - top) * width;
      std::uint32_t* sums = columns_.data() + static_cast<std::size_t>(r - top + 1) * width;
      if (gain == nullptr) {
        for (std::size_t x = 0; x < width; ++x) {
          const int light = integer_intensity(rgb + 3 * x) - dark[x];
          sums[x] = above[x] + static_cast<std::uint32_t>(std::max(0, light));
        }
        continue;
      }
      // In fixed point: a sum of three channels times a gain within 2 either way.
      const int g = static_cast<int>(std::lround((*gain)[static_cast<std::size_t>(r)] * 4096.0f / 3.0f));
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* at = rgb + 3 * x;
        // The division by three is already in g: a gain of 1.5 gives g = 2048, and bytes summing
        // to 300 give 150 before black is taken off.
        const int light = ((at[0] + at[1] + at[2]) * g >> 12) - dark[x];
        sums[x] = above[x] + static_cast<std::uint32_t>(std::max(0, light));
      }
    }
    float* out = scores_.data() + static_cast<std::size_t>(s) * band_pixels;
    for (int y = y0; y < y1; ++y) {
      const int ry = std::min({radius_y, y, height_ - 1 - y});
      const std::uint32_t* low = columns_.data() + static_cast<std::size_t>(y - ry - top) * width;
      const std::uint32_t* high = columns_.data() + static_cast<std::size_t>(y + ry + 1 - top) * width;
      // Unsigned differences stay exact even if a running sum wraps, as long as the window's own
      // sum fits 32 bits.
      for (std::size_t x = 0; x < width; ++x) row_[x + 1] = row_[x] + (high[x] - low[x]);
      float* line = out + static_cast<std::size_t>(y - y0) * width;
      const int rows = 2 * ry + 1;
      // By the picture's sides the window narrows; between them it is whole.
      const int whole_from = std::min(radius_x, width_);
      // With width 4 and radius_x 3 both bounds are 3: no window is whole, and the two narrowed
      // loops still cover each pixel once.
      const int whole_to = std::max(whole_from, width_ - radius_x);
      const auto narrowed = [&](int x) {
        const int rx = std::min({radius_x, x, width_ - 1 - x});
        const std::uint32_t sum = row_[static_cast<std::size_t>(x + rx + 1)] - row_[static_cast<std::size_t>(x - rx)];
        line[x] = static_cast<float>(sum) / static_cast<float>((2 * rx + 1) * rows);
      };
      for (int x = 0; x < whole_from; ++x) narrowed(x);
      const float whole = 1.0f / static_cast<float>((2 * radius_x + 1) * rows);
      const std::uint32_t* sums = row_.data();
      for (int x = whole_from; x < whole_to; ++x)
        line[x] = static_cast<float>(sums[x + radius_x + 1] - sums[x - radius_x]) * whole;
      for (int x = whole_to; x < width_; ++x) narrowed(x);
    }
  }
}

}  // namespace oxel::calibration::detail
