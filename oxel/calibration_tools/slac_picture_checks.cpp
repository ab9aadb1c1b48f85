#include "oxel/calibration_tools/slac_picture_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace oxel::calibration {

namespace {

bool same_size(const picture<3>& a, const picture<3>& b) {
  return a.width() == b.width() && a.height() == b.height() && a.byte_count() == b.byte_count() &&
         a.byte_count() > 0;
}

// The brightness of pixel i: the sum of its three channels (0 .. 765).
int level(const picture<3>& p, std::size_t i) {
  const std::uint8_t* at = p.data() + i * 3;
  return at[0] + at[1] + at[2];
}

}  // namespace

bool is_same_picture(const picture<3>& a, const picture<3>& b) {
  if (!same_size(a, b)) return false;
  const std::size_t pixels = a.byte_count() / 3;
  const std::size_t allowed = std::max<std::size_t>(pixels / 2000, 1);
  constexpr int tenth = 765 / 10;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < pixels; ++i)
    if (std::abs(level(a, i) - level(b, i)) > tenth && ++changed > allowed) return false;
  return true;
}

bool is_inverse_picture(const picture<3>& a, const picture<3>& b) {
  if (!same_size(a, b)) return true;
  const std::size_t pixels = a.byte_count() / 3;
  int brightest = 0;
  for (std::size_t i = 0; i < pixels; ++i) brightest = std::max({brightest, level(a, i), level(b, i)});
  if (brightest == 0) return true;
  const int lit = brightest / 4;
  double n = 0.0, both = 0.0, sa = 0.0, sb = 0.0, saa = 0.0, sbb = 0.0, sab = 0.0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const double x = level(a, i), y = level(b, i);
    if (std::max(x, y) <= lit) continue;
    n += 1.0;
    if (std::min(x, y) > lit) both += 1.0;
    sa += x;
    sb += y;
    saa += x * x;
    sbb += y * y;
    sab += x * y;
  }
  if (n < 2.0) return true;
  const double va = saa - sa * sa / n, vb = sbb - sb * sb / n, cab = sab - sa * sb / n;
  // Flat over the lit pixels, a picture varies with nothing: an inverse
  // then leaves dark most of what the other lights.
  const double flat = 1e-9 * (saa + sbb);
  if (va <= flat || vb <= flat) return both < n / 2.0;
  return cab / std::sqrt(va * vb) < 0.5;
}

}  // namespace oxel::calibration
