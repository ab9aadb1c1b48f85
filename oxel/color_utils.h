#pragma once

#include <array>

// Conversions between RGB and hue, saturation, value, every component 0 to 1.
namespace oxel::color_utils {

// The hue given to greys and black, which have none.
inline constexpr double no_hue = -1.0 / 360.0;

// v is the largest channel, s the spread over v, h the hue as a fraction of a
// turn (red 0, green 1/3, blue 2/3); greys and black get `no_hue` and black s = 0.
void rgb_to_hsv(std::array<double, 3>& hsv, double r, double g, double b);

// The inverse of rgb_to_hsv; saturations below 0.001 give the grey (v, v, v),
// and a hue outside 0..1 is taken modulo one turn, `no_hue` as red.
void hsv_to_rgb(std::array<double, 3>& rgb, double h, double s, double v);

}  // namespace oxel::color_utils
