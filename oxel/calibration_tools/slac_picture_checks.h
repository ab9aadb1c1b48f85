#pragma once

#include "oxel/picture/picture.h"

// Whether a camera's picture can be the picture of the code frame it was
// taken for, judged against the picture of the frame before it: the code
// changes from one frame to the next wherever the camera sees the projector,
// and a frame drawn as its predecessor's inverse is lit where that one was
// dark. A picture that fails is of another frame (the camera delivered the
// old one again, or lags the output).
namespace oxel::calibration {

// Whether the camera's picture did not change: two pictures of one size
// that differ by more than a tenth of full scale on at most one in 2000 of
// their pixels. Pictures of different sizes are different.
bool is_same_picture(const picture<3>& a, const picture<3>& b);

// Whether `b` can be the inverse of `a`: over the pixels that either shows
// lit (above a quarter of the brightest), the two do not rise and fall
// together (their correlation stays below one half), and where one of them
// is flat there, the other leaves at least half of them dark. Pictures of
// different sizes, or with nothing lit, say nothing against it.
bool is_inverse_picture(const picture<3>& a, const picture<3>& b);

}  // namespace oxel::calibration
