#pragma once

// The last step of a projector's solve from the many pairs of a coded
// pattern's decode, some of them wrong (a misread region, a surface the
// reference object does not have).
#include "oxel/calibration_tools/calibration_3d_interface.h"

namespace oxel::calibration {

// After the subset search (refine_calibration_by_subsets): the solve is
// taken again from every pair the subset's solve places within `tolerance`
// (normalised units), or those of a solve by agreement (the draw of a few
// pairs whose solve places the most pairs within it, from the run's
// generator) when that places more, then from the pairs each new solve
// places there, until they no longer change. The lists stay; the active
// flags mark the pairs of the last solve. Nothing without a solved
// projection.
void solve_again_from_agreeing_pairs(calibration_3d_interface& solved, double tolerance);

}  // namespace oxel::calibration
