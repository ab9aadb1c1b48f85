#pragma once

namespace oxel::device {

// The tracking cameras' system, reached through its singleton. Its listener
// is registered with the camera manager only while that manager is active;
// no camera manager runs here yet.
class optitrack {
 public:
  optitrack() = default;
  optitrack(const optitrack&) = delete;
  optitrack& operator=(const optitrack&) = delete;

  bool is_camera_manager_active() const { return camera_manager_active_; }
  // Unregisters the listener from the camera manager while it is active.
  void unregister_listener() {
    if (camera_manager_active_) listener_registered_ = false;
  }
  bool is_listener_registered() const { return listener_registered_; }

 private:
  bool camera_manager_active_ = false;
  bool listener_registered_ = false;
};

}  // namespace oxel::device
