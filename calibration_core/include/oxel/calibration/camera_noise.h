#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "oxel/picture/picture.h"

// How much a camera's sensor noise moves each pixel, told from the camera's
// own pictures. The picture checks of an acquisition, the decode of every
// pattern mode and the grid's spots all judge their thresholds against it.
namespace oxel::calibration {

// The deviation of one picture's sensor noise, in levels of a pixel's
// intensity (picture<3>::get_intensity, the mean of its three channels,
// 0 .. 255), told from two pictures a camera took of one view. The
// differences between neighbouring pixels of the pictures' difference
// cancel what both hold alike (the surface's own texture, a lamp, vignetting)
// and light that changes smoothly across the picture from one to the other
// (a rolling shutter's bands run along the rows); where the code changed
// nothing between them, or changed a whole area alike, they are the noise
// alone, and the lowest quarter of them is left to the noise (the code's
// edges add to the rest), along the rows or the columns, whichever gives
// less. Pixels clipped at either end in either picture do not count, as
// clipping hides the noise. Negative where the pictures do not tell it:
// other sizes, empty, or clipped nearly everywhere.
double camera_noise(const picture<3>& a, const picture<3>& b);

// As camera_noise, from two pairs of pictures that each add up to the same
// light: a code frame and its inverse, and another frame and its inverse.
// Their sums' difference holds no code, however fine or blurred its
// stripes, so every pixel tells the noise.
double inverse_pairs_noise(const picture<3>& a, const picture<3>& a_inverse, const picture<3>& b,
                           const picture<3>& b_inverse);

// The least camera_noise over the given pairs of `pictures` (indices; a
// pair out of range is skipped): a code's change only adds to what a pair
// tells. Negative where no pair tells it.
double least_camera_noise(const std::vector<picture<3>>& pictures,
                          const std::vector<std::pair<std::size_t, std::size_t>>& pairs);

}  // namespace oxel::calibration
