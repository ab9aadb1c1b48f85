/*
 * Makes a resized copy of a picture by bilinear interpolation. make_taps works out positions and
 * weights once per side, and resized combines them for every target pixel, leaving the source
 * unchanged.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "oxel/picture/picture.h"

namespace oxel {
namespace {

// For each target position along one side: the two source positions and the
// weight of the second, sampling at pixel centres.
struct tap {
  std::int32_t a = 0;
  std::int32_t b = 0;
  float weight = 0.0f;
};

// Source 4 to target 2 has scale 2, so position 0 samples at 0.5 × 2 - 0.5 = 0.5: pixels 0 and 1
// with weight 0.5. The clamp matters when enlarging: from 2 to 4 the first sample would lie at
// -0.25 and becomes 0.
std::vector<tap> make_taps(std::int32_t source, std::int32_t target) {
  std::vector<tap> taps(static_cast<std::size_t>(target));
  const double scale = static_cast<double>(source) / target;
  for (std::int32_t i = 0; i < target; ++i) {
    const double s = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(source - 1));
    const auto a = static_cast<std::int32_t>(std::floor(s));
    taps[static_cast<std::size_t>(i)] = {a, std::min(a + 1, source - 1), static_cast<float>(s - a)};
  }
  return taps;
}

}  // namespace

// Blends two pixels in each of two rows, then the two results. At most four pixels count, however
// strong the reduction: from 4 columns to 1, columns 0 and 3 are not read.
template <int depth_>
picture<depth_> picture<depth_>::resized(std::int32_t width, std::int32_t height) const {
  if (width < 1 || height < 1 || empty()) return picture();
  picture result(width, height);
  const auto xs = make_taps(width_, width);
  const auto ys = make_taps(height_, height);
  const std::size_t source_row = static_cast<std::size_t>(width_) * depth_;
  std::uint8_t* out = result.data();
  for (const tap& y : ys) {
    const std::uint8_t* row_a = data_.data() + y.a * source_row;
    const std::uint8_t* row_b = data_.data() + y.b * source_row;
    for (const tap& x : xs) {
      for (int c = 0; c < depth_; ++c) {
        const float top = row_a[x.a * depth_ + c] + (row_a[x.b * depth_ + c] - row_a[x.a * depth_ + c]) * x.weight;
        const float bottom = row_b[x.a * depth_ + c] + (row_b[x.b * depth_ + c] - row_b[x.a * depth_ + c]) * x.weight;
        *out++ = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * y.weight));
      }
    }
  }
  return result;
}

template picture<3> picture<3>::resized(std::int32_t, std::int32_t) const;
template picture<4> picture<4>::resized(std::int32_t, std::int32_t) const;

}  // namespace oxel
