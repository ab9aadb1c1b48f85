#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/pt_packet.h"
#include "oxel/calibration_tools/slac_reference_object.h"

namespace oxel::calibration {

// One camera whose pose the real-time calibration keeps up to date: a camera
// of the current scene state whose current key has real-time calibration on.
struct real_time_camera {
  std::int32_t id = -1;            // the camera primitive's scene id
  std::string label;               // the primitive's, for the log
  std::int32_t input_device = -1;  // the linked capture device
  std::int32_t key_id = -1;        // the current (projector-kind) key
  std::int32_t view_reference = -1;  // the current view's reference object
  // The beacons of the reference object (and of its descendants), world
  // coordinates; ids below 0 are passive points.
  std::vector<slac_reference_object::rigid_point> beacons;
  calibration_3d_interface calibration;  // a copy of the current view's
};

// What the real-time calibration reads of the scene and writes into it, on
// the main thread. The scene sits above the calibration, so it installs
// this with itself; tests give their own.
class real_time_scene_link {
 public:
  virtual ~real_time_scene_link() = default;
  // The real-time cameras of the current scene state, in its order; false
  // when there is no current scene state.
  virtual bool get_real_time_cameras(std::vector<real_time_camera>& cameras) = 0;
  // Gives the camera (or projector) `sg_id` the packet's pose and error in
  // the view of key `pak_id` whose reference is `vc_ref_id`, and every
  // descendant the same in its current view, each view refreshed. False,
  // with nothing changed, when the primitive is neither, or the key or the
  // view is missing.
  virtual bool apply_pose(const pt_packet& packet) = 0;
};

}  // namespace oxel::calibration
