#pragma once

// How finely a camera sees a projector's picture, from their calibrations
// (or the projector's pose in the scene) rather than from a decode: for a
// decode too sparse to tell.
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/slac_code_windows.h"
#include "oxel/calibration_tools/slac_reference_object.h"

namespace oxel::calibration {

// How many shares of the projector's picture one camera pixel (of a picture
// of width x height) spans along each axis, where the camera's rays meet
// the object inside the projector's picture (the median over a grid of
// camera pixels); `measured` false without both calibrations solved or
// where no ray does.
code_footprint footprint_through_calibrations(const calibration_3d_interface& camera,
                                              const calibration_3d_interface& projector,
                                              const slac_reference_object& object, int width, int height,
                                              double min_d);

// How finely the camera sees the projector where its decode cannot tell:
// through their present calibrations, a projector none has solved (or whose
// calibration puts nothing of the object the camera sees in its picture)
// taken where the scene poses it (null: the scene gives no pose).
struct footprint_without_decode {
  code_footprint footprint;
  bool from_scene = false;  // the projector's pose and lens in the scene told it
};
footprint_without_decode footprint_through_devices(const calibration_3d_interface& camera,
                                                   const calibration_3d_interface& projector,
                                                   const calibration_3d_interface* projector_in_scene,
                                                   const slac_reference_object& object, int width, int height,
                                                   double min_d);

// A device solved to the projection of those rows (in the form of a
// calibration's), as the scene poses a projector none has solved yet.
calibration_3d_interface calibration_of_projection(const calibration_3d_interface::matrix34& projection);

}  // namespace oxel::calibration
