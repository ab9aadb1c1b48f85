#include "oxel/calibration_tools/slac_picture_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace oxel::calibration {

namespace {

constexpr int full_level = 765;

bool same_size(const picture<3>& a, const picture<3>& b) {
  return a.width() == b.width() && a.height() == b.height() && a.byte_count() == b.byte_count() &&
         a.byte_count() > 0;
}

// The brightness of pixel i: the sum of its three channels (0 .. 765).
int level(const picture<3>& p, std::size_t i) {
  const std::uint8_t* at = p.data() + i * 3;
  return at[0] + at[1] + at[2];
}

// The deviation of a picture's noise: the median difference between
// horizontal neighbours, neither clipped, over that of two independent
// normal values (0.954 of their deviation). The picture's edges add to the
// differences, so a picture full of fine detail reads noisier than it is,
// which only makes the checks more lenient.
double picture_noise(const picture<3>& p) {
  const int width = p.width();
  const int height = p.height();
  std::array<std::uint32_t, full_level + 1> counts{};
  std::uint64_t total = 0;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    int left = level(p, row);
    for (int x = 1; x < width; ++x) {
      const int here = level(p, row + static_cast<std::size_t>(x));
      if (left > 0 && left < full_level && here > 0 && here < full_level) {
        ++counts[static_cast<std::size_t>(std::abs(here - left))];
        ++total;
      }
      left = here;
    }
  }
  if (total == 0) return 0.0;
  std::uint64_t seen = 0;
  for (std::size_t v = 0; v < counts.size(); ++v) {
    seen += counts[v];
    if (2 * seen >= total) return static_cast<double>(v) / 0.954;
  }
  return 0.0;
}

}  // namespace

picture_change measure_change(const picture<3>& a, const picture<3>& b) {
  picture_change change;
  if (!same_size(a, b)) return change;
  change.comparable = true;
  change.pixels = a.byte_count() / 3;
  const double na = picture_noise(a);
  const double nb = picture_noise(b);
  // The rounding of each channel alone leaves a third of a level.
  change.noise = std::max(std::sqrt(na * na + nb * nb), 1.0);
  // Two grey levels at least: below that a camera's rounding and drift.
  const double threshold = std::max(5.0 * change.noise, 6.0);
  double n = 0.0, sa = 0.0, sb = 0.0, saa = 0.0, sbb = 0.0, sab = 0.0;
  for (std::size_t i = 0; i < change.pixels; ++i) {
    const int x = level(a, i);
    const int y = level(b, i);
    if (std::abs(y - x) <= threshold) continue;
    ++change.changed;
    if (y > x)
      ++change.rising;
    else
      ++change.falling;
    n += 1.0;
    sa += x;
    sb += y;
    saa += static_cast<double>(x) * x;
    sbb += static_cast<double>(y) * y;
    sab += static_cast<double>(x) * y;
  }
  if (n >= 2.0) {
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n, cab = sab - sa * sb / n;
    const double flat = 1e-9 * (saa + sbb);
    if (va > flat && vb > flat) change.correlation = cab / std::sqrt(va * vb);
  }
  return change;
}

std::size_t least_change(const picture_change& change) {
  return std::max<std::size_t>(2, change.pixels / 100000);
}

bool shows_change(const picture_change& change) { return !change.comparable || change.changed > least_change(change); }

bool shows_change_clearly(const picture_change& change) {
  return change.comparable && change.changed >= 50 * least_change(change);
}

bool can_be_inverse(const picture_change& change) {
  if (!change.comparable || change.changed == 0) return true;
  const std::size_t tenth = change.changed / 10;
  return change.rising >= tenth && change.falling >= tenth && change.correlation < 0.5;
}

double code_change_scale(const structured_light::binary_code& code, int frame, int width, int height) {
  using structured_light::binary_code;
  if (frame <= 0) return std::numeric_limits<double>::infinity();
  const int total = code.get_total_frame_count();
  const double whole = std::max(width, height);
  if (frame >= total || code.resolution_ <= 0) return whole;
  const int per_axis = code.get_frame_count_per_axis();
  const int bits = code.max_iteration_;
  if (per_axis <= 0 || bits <= 0) return whole;
  const auto cell_of = [&](bool rows) {
    const double extent = rows ? height : width;
    // Mode 2 draws one projector pixel per position unless stretched.
    if (code.pattern_mode_ == binary_code::gray_inverted && extent <= code.resolution_) return 1.0;
    return extent / code.resolution_;
  };
  // Mode 0's spot frame follows the last stripes: the stripes go.
  if (code.pattern_mode_ == binary_code::gaussian_grid && frame == total - 1)
    return cell_of(true) * std::pow(2.0, bits - 1);
  const bool rows = frame >= per_axis;
  const int i = frame % per_axis;
  const double cell = cell_of(rows);
  // The first frame of the rows follows the columns' last: the coarsest
  // stripes of one of them go.
  if (rows && i == 0) return std::max(cell_of(false), cell) * std::pow(2.0, bits - 1);
  switch (code.pattern_mode_) {
    case binary_code::gray_inverted: {
      // Bit d, then its inverse: the stripes of bit d, or, from the inverse
      // of bit d - 1 to bit d, the coarser stripes of bit d.
      const int d = i / 2;
      return cell * std::pow(2.0, d);
    }
    case binary_code::sliding_pattern: {
      if (i < bits) return cell * std::pow(2.0, i);
      // The first slide follows the coarsest stripes.
      if (i == bits) return cell * std::pow(2.0, bits - 1);
      const int slides = code.get_slide_count();
      return slides > 0 ? cell / slides : cell;
    }
    case binary_code::stripe_edges:
      return cell * std::pow(2.0, std::min(i, bits - 1));
    default:
      // From the stripes of bit i - 1 to those of bit i: the coarser show.
      return cell * std::pow(2.0, i);
  }
}

}  // namespace oxel::calibration
