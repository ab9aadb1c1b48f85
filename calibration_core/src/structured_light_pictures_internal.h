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

// The deviation of the noise of one picture's intensities (get_intensity),
// in levels of 255: from the differences between neighbours along the rows
// and along the columns, of pixels clipped at neither end, whichever gives
// less (the picture's own edges raise the other), each the root mean square
// of the smallest nine tenths of the differences (so the few edges of a
// flat picture, such as a white one, do not count), scaled to the whole of
// a normal spread and divided by the square root of 2. 0 where fewer than
// a quarter of the pixels have such neighbours.
double picture_noise(const picture<3>& shown);

}  // namespace oxel::calibration::detail
