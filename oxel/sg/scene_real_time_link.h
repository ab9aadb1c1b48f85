#pragma once

#include <vector>

#include "oxel/calibration_tools/real_time_scene_link.h"

namespace oxel::sg {

class scene_graph;

// The scene as the real-time calibration reads and moves it: the cameras of
// the current scene state that keep their pose from their beacons, and the
// received poses written into their views and their descendants' views.
class scene_real_time_link : public calibration::real_time_scene_link {
 public:
  explicit scene_real_time_link(scene_graph& scene) : scene_(scene) {}

  bool get_real_time_cameras(std::vector<calibration::real_time_camera>& cameras) override;
  bool apply_pose(const calibration::pt_packet& packet) override;

 private:
  scene_graph& scene_;
};

}  // namespace oxel::sg
