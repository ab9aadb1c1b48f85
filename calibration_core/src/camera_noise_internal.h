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

// Whether pixel i of a width x height picture tells its noise: none of its
// channels clipped and, `margin` above 0, each channel's mean over the 3 x 3
// pixels around it more than `margin` levels from either end of the scale.
// Nearer an end the sensor clips some of the noise, and a pixel would read
// calmer than the camera is; the mean, nine pixels' light, judges how near
// the pixel's light lies without the pixel's own noise choosing (which
// would keep the pixels it took away from the end and leave out those it
// took nearer).
inline bool within_scale(const std::uint8_t* pixels, std::size_t i, int width, int height, int margin) {
  const std::uint8_t* own = pixels + i * 3;
  for (int c = 0; c < 3; ++c)
    if (own[c] == 0 || own[c] == 255) return false;
  if (margin <= 0) return true;
  const int x = static_cast<int>(i % static_cast<std::size_t>(width));
  const int y = static_cast<int>(i / static_cast<std::size_t>(width));
  int sum[3] = {0, 0, 0};
  int count = 0;
  if (x > 0 && y > 0 && x + 1 < width && y + 1 < height) {
    // Inside the picture (nearly every pixel): the nine at fixed steps.
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (const std::uint8_t* q : {own - row - 3, own - 3, own + row - 3})
      for (int c = 0; c < 3; ++c) sum[c] += q[c] + q[3 + c] + q[6 + c];
    count = 9;
  } else {
    for (int qy = std::max(0, y - 1); qy <= std::min(height - 1, y + 1); ++qy)
      for (int qx = std::max(0, x - 1); qx <= std::min(width - 1, x + 1); ++qx) {
        const std::uint8_t* q = pixels + (static_cast<std::size_t>(qy) * static_cast<std::size_t>(width) + qx) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += q[c];
        ++count;
      }
  }
  for (int c = 0; c < 3; ++c)
    if (sum[c] <= margin * count || sum[c] >= (255 - margin) * count) return false;
  return true;
}

// The deviation of one picture's noise, in levels of intensity, from a
// difference of `pictures` pictures (each picture's brightness, the sum of
// its channels, added or taken away): `difference(i, margin, &d)` gives
// pixel i's difference, or false where a picture there lies within `margin`
// levels of either end of the scale (within_scale). The differences between
// neighbours along the rows and along the columns, the lesser of the two;
// the lowest quarter of them is left to the noise. A first estimate leaves
// out the clipped pixels, the second those within three deviations of a
// channel's noise of clipping (where so few are left, the pictures do not tell it). Negative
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
  // Whether the pictures' levels came in threes: a grey camera's three
  // channels alike.
  bool grey = true;
  const auto along = [&](bool columns, int margin) {
    std::array<std::uint32_t, largest + 1> counts{};
    std::uint64_t total = 0;
    std::uint64_t pairs = 0;
    const std::size_t next = columns ? static_cast<std::size_t>(width) : 1;
    const int last = columns ? width : width - 1;
    for (int y = 0; y + (columns ? 1 : 0) < height; y += row_step) {
      const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      // Along a row, a pair's second pixel is the next pair's first: each
      // pixel's difference is taken once.
      int d1 = 0;
      bool second_tells = false;
      for (int x = 0; x < last; ++x) {
        ++pairs;
        int d0 = d1;
        const std::size_t i = row + static_cast<std::size_t>(x);
        const bool first_tells = columns || x == 0 ? difference(i, margin, &d0) : second_tells;
        second_tells = (first_tells || !columns) && difference(i + next, margin, &d1);
        if (!first_tells || !second_tells) continue;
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
    grey = grey && unit == 3;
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
  // Three deviations of a channel's noise from clipping: a grey camera's
  // channels hold that of their mean, a colour camera's each sqrt(3) times
  // it.
  const double channel = grey ? first : std::sqrt(3.0) * first;
  return lesser(static_cast<int>(std::ceil(3.0 * channel)));
}

}  // namespace oxel::calibration::detail
