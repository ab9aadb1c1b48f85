#include "calibration_core/src/partly_lit_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace oxel::calibration::detail {

namespace {

// A pixel beside one left out whose white-less-black is below this share
// of its kept neighbour's across from it sees part of its footprint unlit.
constexpr double least_coverage = 0.75;

int sum_at(const picture<3>& p, std::size_t pixel) {
  const std::uint8_t* v = p.data() + pixel * 3;
  return v[0] + v[1] + v[2];
}

}  // namespace

void leave_out_partly_lit(decoded_image& image, const picture<3>& white, const picture<3>& black, float left_out_at) {
  if (image.empty() || white.width() != image.width || white.height() != image.height ||
      black.width() != image.width || black.height() != image.height)
    return;
  const int width = image.width, height = image.height;
  const auto at = [&](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  };
  const auto kept = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && image.data[at(x, y) * 3 + 2] == 0.0f;
  };
  const auto contrast = [&](int x, int y) { return sum_at(white, at(x, y)) - sum_at(black, at(x, y)); };
  std::vector<unsigned char> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!kept(x, y)) continue;
      // Against the neighbour across from each one left out: where a
      // silhouette runs along the pixel, its neighbours along it are as
      // dark, the one across is whole.
      bool partly = false;
      for (int dy = -1; dy <= 1 && !partly; ++dy)
        for (int dx = -1; dx <= 1 && !partly; ++dx)
          partly = (dx != 0 || dy != 0) && !kept(x + dx, y + dy) && kept(x - dx, y - dy) &&
                   contrast(x, y) < least_coverage * contrast(x - dx, y - dy);
      if (partly) out[at(x, y)] = 1;
    }
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] != 0) {
      image.data[i * 3] = image.data[i * 3 + 1] = left_out_at;
      image.data[i * 3 + 2] = 1.0f;
    }
}

}  // namespace oxel::calibration::detail
