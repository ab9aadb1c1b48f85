#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::calibration::detail {

// The picture each slice of the decode's 3D texture is taken from: the bits
// of the x axis (4 x bits pictures in mode 2, 2 x bits otherwise, half per
// axis), then those of the y axis from its first frame on, so that slide and
// edge frames are left out.
std::vector<int> slice_pictures(const structured_light::binary_code& code);

// How many pictures the decode of `code` reads: white and black and every slice's.
std::size_t pictures_read_by_decode(const structured_light::binary_code& code);

// Whether `pictures` holds at least `count` pictures, all of picture 0's size
// and not empty. Otherwise one WARNING on channel "SLAC", "`what` : " and the
// first picture at fault.
bool check_pictures(const std::vector<picture<3>>& pictures, std::size_t count, const std::string& what);

// The sensor noise of a decode's pictures (as camera_noise, in levels of
// intensity), from pairs of its code frames that hold the least of the
// code: consecutive frames near each axis's end (mode 1's slides and the
// end of its stripes), and in mode 2 the sums of inverse pairs too, which
// hold none of it. 0 where they do not tell it.
double code_pictures_noise(const std::vector<picture<3>>& pictures, const structured_light::binary_code& code);

}  // namespace oxel::calibration::detail
