#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace oxel::calibration::detail {

// A picture larger than this is sampled every few rows for its noise.
constexpr std::size_t noise_sample_pixels = std::size_t{1} << 17;

// Whether a pixel's three channels all lie more than `margin` levels from
// either end of the scale: nearer an end, the sensor clips some of the
// noise, and a pixel would read calmer than the camera is.
inline bool within_scale(const std::uint8_t* pixel, int margin) {
  for (int c = 0; c < 3; ++c)
    if (pixel[c] <= margin || pixel[c] >= 255 - margin) return false;
  return true;
}

// The deviation of one picture's noise, in levels of intensity, from a
// difference of `pictures` pictures (each picture's brightness, the sum of
// its channels, added or taken away): `difference(i, margin, &d)` gives
// pixel i's difference, or false where a picture there lies within `margin`
// levels of either end of the scale (within_scale). The differences between
// neighbours along the rows and along the columns, the lesser of the two;
// the lowest quarter of them is left to the noise. A first estimate leaves
// out the clipped pixels, the second those within three of its deviations
// of clipping (where so few are left, the pictures do not tell it). Negative
// where fewer than an eighth of the neighbours tell it.
template <typename difference_at>
double noise_from_neighbour_differences(const difference_at& difference, int width, int height, int pictures) {
  constexpr int largest = 4 * 765;
  if (width <= 0 || height <= 0 || pictures <= 0) return -1.0;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Every row of a picture up to noise_sample_pixels, every k-th row of a
  // larger one: a hundred thousand differences tell the quarter to within
  // a percent.
  const int row_step =
      static_cast<int>(std::max<std::size_t>(1, (pixels + noise_sample_pixels - 1) / noise_sample_pixels));
  const auto along = [&](bool columns, int margin) {
    std::array<std::uint32_t, largest + 1> counts{};
    std::uint64_t total = 0;
    std::uint64_t pairs = 0;
    const std::size_t next = columns ? static_cast<std::size_t>(width) : 1;
    const int last = columns ? width : width - 1;
    for (int y = 0; y + (columns ? 1 : 0) < height; y += row_step) {
      const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = 0; x < last; ++x) {
        ++pairs;
        int d0 = 0;
        int d1 = 0;
        const std::size_t i = row + static_cast<std::size_t>(x);
        if (!difference(i, margin, &d0) || !difference(i + next, margin, &d1)) continue;
        ++counts[static_cast<std::size_t>(std::min(std::abs(d1 - d0), largest))];
        ++total;
      }
    }
    if (total == 0 || total * 8 < pairs) return -1.0;
    // A grey camera's levels are threes (its three channels alike): so are
    // the differences.
    int unit = 3;
    for (std::size_t v = 0; v < counts.size() && unit == 3; ++v)
      if (counts[v] != 0 && v % 3 != 0) unit = 1;
    // The lowest quarter of |d1 - d0|, where d0 and d1 are the noise alone,
    // ends at 0.3186 of the deviation of d1 - d0, which is sqrt(2 x
    // pictures) times that of one picture (in levels of its channels' sum,
    // three times its intensity's); the levels' rounding is undone within
    // each level.
    const double quarter = static_cast<double>(total) / 4.0;
    double seen = 0.0;
    for (std::size_t v = 0; v < counts.size(); ++v) {
      if (counts[v] == 0) continue;
      if (seen + counts[v] >= quarter) {
        const double low = v == 0 ? 0.0 : static_cast<double>(v) - 0.5 * unit;
        const double span = v == 0 ? 0.5 * unit : unit;
        const double q = low + span * (quarter - seen) / counts[v];
        return q / 0.31864 / std::sqrt(2.0 * pictures) / 3.0;
      }
      seen += counts[v];
    }
    return 0.0;
  };
  const auto lesser = [&](int margin) {
    const double rows = along(false, margin);
    const double columns = along(true, margin);
    if (rows < 0.0) return columns;
    if (columns < 0.0) return rows;
    return std::min(rows, columns);
  };
  const double first = lesser(0);
  if (first <= 0.0) return first;
  // A colour camera's channels each hold up to sqrt(3) times the noise of
  // their mean.
  return lesser(static_cast<int>(std::ceil(3.0 * std::sqrt(3.0) * first)));
}

}  // namespace oxel::calibration::detail
