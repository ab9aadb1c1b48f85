#pragma once

// Which of the Gaussian Grid's spots the camera sees on one face of the
// reference object. A spot whose light spans two faces (a fold between
// them) or runs off the object (its silhouette) is seen bent or cut short,
// so its centre in the camera's picture is not where its centre lies on
// the object: its pair would pull the solve by a pixel or more, within the
// tolerance that tells misread spots apart, and is left out.
#include <vector>

#include "oxel/calibration/structured_light_refinement.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/slac_reference_object.h"

namespace oxel::calibration {

// For each spot of `grid` (normalised camera and projector positions),
// whether the object is one plane under it: the camera's rays halfway to
// the neighbouring spots on either side, along each axis of the code, hit
// the object, and in a straight line with the ray of the spot's centre.
// Every spot is taken where the camera has no solved projection (its rays
// are not known), or has no neighbouring spot.
std::vector<bool> spots_on_one_face(const calibration_3d_interface& camera, const slac_reference_object& object,
                                    const std::vector<grid_correspondence>& grid, double min_d);

}  // namespace oxel::calibration
