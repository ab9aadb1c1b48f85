#pragma once

#include "oxel/calibration/structured_light_decode.h"

namespace oxel::calibration::detail {

// About half the width of a code cell in camera pixels: half the square root
// of the upper median of the valid pixels per decoded position, truncated, or
// 5 when that is not above 1 or nothing is valid.
int cell_half_width(const decoded_image& decoded);

// The radius of the slide score window: window / slides + 1 (integer
// division), the window being `window` when it is 0 or more, else the cell
// half width. 1 without slides.
int slide_window_radius(int window, int cell_half_width, int slides);

}  // namespace oxel::calibration::detail
