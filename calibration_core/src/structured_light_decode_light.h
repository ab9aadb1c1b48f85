#pragma once

#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::calibration::detail {

// The light of each inverse pair of a "Gray Inverted" decode. Each picture
// takes its light at a time of its own (an exposure that drifts, a rolling
// shutter's bands under a flickering light): a gain per row, which the
// difference of a pair holds beside the code's. A pair's two pictures add
// up, pixel by pixel, to what the white and the black add up to, whatever
// the code, but for each picture's light (fit_pair_light): a row that holds
// pixels one of them lights and the other leaves dark tells each one's gain,
// and the decode takes the change out there. A row alike in both (stripes
// along the rows, or finer than the camera resolves) tells only their sum:
// there the change the other pairs showed may lie in the pair's difference,
// and the decode counts it in the pair's margin.
struct pair_light {
  // Per row of the pictures, the gains that take the pair's picture and its
  // inverse to the white's light; empty where nothing is taken out.
  std::vector<float> picture_gain, inverse_gain;
  // What the light may add to the pair's difference, in levels of intensity.
  double margin = 0.0;
};

// One a pair, in the decode's value order (decode_value_count); all empty
// and without margin where the pictures show no change of the light. `noise`
// is one picture's sensor noise, in levels of intensity (code_pictures_noise).
std::vector<pair_light> inverse_pairs_light(const std::vector<picture<3>>& pictures,
                                            const structured_light::binary_code& code, double noise);

// The light of one plain code picture (a code without inverse pairs)
// against the white's: per row, the gain that takes the picture to the
// white's light, or empty where its light shows no change. Each of its
// pixels that the code clearly lit (beyond 0.6 of the way from black to
// white) or left dark (below 0.25 of it) is held against the white's or
// the black's level there, in the one smooth fit of a light change
// (fit_light_change); the pixels in between (the stripes' edges, the
// lines of the slides) and those without contrast tell nothing. `noise` is
// one picture's sensor noise, in levels of intensity.
std::vector<float> code_picture_gain(const picture<3>& shown, const picture<3>& white, const picture<3>& black,
                                     double noise);

// One a decode value (decode_value_count) of a code without inverse pairs:
// the white's none; the black's gain to the white's light, told by the
// code pictures (their lit pixels against the white, their dark ones
// against the black); each code picture's gain to the white's light, its
// dark pixels held against the black under the white's light (empty where
// a picture shows no change).
std::vector<pair_light> code_pictures_light(const std::vector<picture<3>>& pictures,
                                            const structured_light::binary_code& code, double noise);

// The sliding pattern's slides' gains to the white's light, per picture
// index (empty but for the slides, and where one shows no change): a
// slide lights thin lines, which no pixel shows whole, so only its dark
// pixels tell its light, against the black taken to the white's light by
// `black_to_white` (the black's picture_gain of code_pictures_light).
std::vector<std::vector<float>> slide_pictures_light(const std::vector<picture<3>>& pictures,
                                                     const structured_light::binary_code& code, double noise,
                                                     const std::vector<float>& black_to_white);

}  // namespace oxel::calibration::detail
