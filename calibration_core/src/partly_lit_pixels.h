#pragma once

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/picture/picture.h"

namespace oxel::calibration::detail {

// Leaves out the kept pixels of a decode that see part lit, part dark (a
// silhouette or a shadow's edge runs through them): a pixel beside one left
// out whose white lights it clearly less than the kept neighbour across from
// that one. Its code is that of the lit part only, which may lie farther
// than 2 output pixels from where its centre looks. A pixel left out gets
// `left_out_at` as both places.
void leave_out_partly_lit(decoded_image& image, const picture<3>& white, const picture<3>& black, float left_out_at);

}  // namespace oxel::calibration::detail
