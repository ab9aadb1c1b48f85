#include "oxel/color_utils.h"

#include <algorithm>
#include <cmath>

namespace oxel::color_utils {
namespace {

// Below these a colour counts as grey, or as black.
constexpr double grey_saturation = 0.001;
constexpr double black_value = 0.001;

// The channel as the 8-bit value it is shown as.
int to_byte(double c) { return static_cast<int>(c * 255.0 + 0.5); }

}  // namespace

void rgb_to_hsv(std::array<double, 3>& hsv, double r, double g, double b) {
  const double v = std::max({r, g, b});
  const double lowest = std::min({r, g, b});
  double s = 0.0;
  double h = no_hue;
  if (v > black_value) {
    s = (v - lowest) / v;
    if (s >= grey_saturation) {
      // Channels that show as the same byte count as equal, red first.
      const int top = to_byte(v);
      const double spread = v - lowest;
      double sector = 0.0;
      if (to_byte(r) == top)
        sector = (g - b) / spread;
      else if (to_byte(g) == top)
        sector = (b - r) / spread + 2.0;
      else
        sector = (r - g) / spread + 4.0;
      double degrees = sector * 60.0;
      if (degrees < 0.0) degrees += 360.0;
      if (degrees > 360.0) degrees -= 360.0;
      h = degrees / 360.0;
    }
  }
  hsv = {h, s, v};
}

void hsv_to_rgb(std::array<double, 3>& rgb, double h, double s, double v) {
  if (s < grey_saturation) {
    rgb = {v, v, v};
    return;
  }
  // A grey's hue mark and hues past one turn still name a sector. The hue is
  // kept whole: rounding it to degrees would move colours by up to four 8-bit steps.
  const double turn = h < 0.0 && h >= no_hue ? 0.0 : h - std::floor(h);
  double sector = turn * 6.0;
  if (!(sector >= 0.0 && sector < 6.0)) sector = 0.0;
  const int i = static_cast<int>(sector);
  const double f = sector - i;
  const double p = (1.0 - s) * v;
  const double q = (1.0 - f * s) * v;
  const double t = (1.0 - (1.0 - f) * s) * v;
  switch (i) {
    case 0: rgb = {v, t, p}; break;
    case 1: rgb = {q, v, p}; break;
    case 2: rgb = {p, v, t}; break;
    case 3: rgb = {p, q, v}; break;
    case 4: rgb = {t, p, v}; break;
    default: rgb = {v, p, q}; break;
  }
}

}  // namespace oxel::color_utils
