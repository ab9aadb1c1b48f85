#pragma once

#include <cstdint>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::calibration {

struct sliding_decode_parameters {
  // Camera pixels; below 0 the window follows the measured cell size.
  std::int32_t window = -1;
  // Percent, passed on to the plain decode.
  double light_separation = 10;
  // The output's pixels the code is drawn over along x and y (the pattern's
  // width and height); the decode's bound of 2 pixels counts these. 0 or
  // less: the code's total resolution, what the pattern is drawn over when
  // given no size.
  std::int32_t output_width = 0;
  std::int32_t output_height = 0;
};

struct grid_point_parameters {
  // Kept for the owner; the extraction does not read it.
  std::int32_t window = -1;
  // 0: no neighbour test; k: a spot is kept when enough of the spots nearer
  // than its k-th nearest agree with its code position.
  std::uint64_t neighbour_count = 0;
  double min_agreement = 0.5;
  // Percent, passed on to the plain decode.
  double light_separation = 10;
};

// One Gaussian spot of the reference frame: its camera position normalised by
// the picture's width and height (pixel centres at (i + 0.5) / width) and the
// projector position of its code cell as decoded ((position + 0.5) / resolution).
struct grid_correspondence {
  double camera_x = 0;
  double camera_y = 0;
  double projector_x = 0;
  double projector_y = 0;
};

// (I(picture) - I(black)) / (I(white) - I(black)) at pixel (x, y), with the
// intensities truncated to integers; 1 above 1, 0 at or below 0. Where white
// equals black, 1 for a picture above black and 0 otherwise.
float normalised_intensity(int x, int y, const picture<3>& shown, const picture<3>& black, const picture<3>& white);

// The plain decode of a "Sliding Pattern" acquisition moved inside each code
// cell by the slides that lit the pixel most: a valid pixel reads
// (position + fraction) / resolution_, the fraction being the middle of
// where the flanks of the peak of the slides' scores (light above black
// over a window centred on the pixel; over the pixel alone where light
// clipped at full scale over a black that is not dark lies within the
// window) cross half its height; within a quarter cell of a cell's edge,
// the neighbours whose code pictures decide their cell tell which edge, or
// the pixel's distance from it. Every pixel kept lies within 2 of the
// output's pixels (output_width, output_height) of where the camera looks.
// Left out (flag 1): a pixel whose fraction the slides do not tell within
// that (four deviations of the pictures' noise, code_pictures_noise, over
// the slope the scores show at the flanks, plus their bend between slides;
// also over a window longer along the slides' lines, but not where it
// would hold clipped light; where the slides do not tell it, a cell of at
// most 4 output pixels gives its middle), whose code pictures within that
// noise of their threshold (and at neither its white nor its black) leave
// more than two cells side by side open, or two whose edge the slides do
// not put it by, whose edge neither its neighbours nor its distance from
// it tell, or whose place lies more than half a cell from the median of
// its kept neighbours' (of which it needs three) or, where two or more
// pairs of opposite neighbours are kept, more than 2 output pixels from the
// middle of most pairs'. An invalid pixel reads -0.5 / resolution_ with
// flag 1. Empty when the plain decode is, and when a slide or reference
// picture is missing or of another size (one WARNING on channel "SLAC").
// The slides' scores are made band after band of rows, never all at once.
// Needs a current GL context.
decoded_image decode_sliding_pattern(const sliding_decode_parameters& parameters,
                                     const std::vector<picture<3>>& pictures, const structured_light::binary_code& code);

// The camera position of the Gaussian spot in every code cell of a "Gaussian
// Grid" acquisition that does not touch the picture's border, with the cell's
// decoded position, in ascending (x, y) order of the positions. A cell's spot
// is left out unless the pictures show it clearly: seen whole (no pixel next
// to its core that the decode could not read for light the scene has without
// the projector, none read into the cell without the projector's light) and
// rising above the rest of its cell, in what the reference picture adds to
// the black one, by six deviations of the pictures' noise (measured at the
// code pictures' dark pixels). Empty when the plain decode is, and when the
// reference picture is missing or of another size (one WARNING on channel
// "SLAC"). Needs a current GL context.
std::vector<grid_correspondence> extract_grid_points(const grid_point_parameters& parameters,
                                                     const std::vector<picture<3>>& pictures,
                                                     const structured_light::binary_code& code);

}  // namespace oxel::calibration
