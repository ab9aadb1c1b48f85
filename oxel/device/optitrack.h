#pragma once

#include <mutex>
#include <string>

namespace oxel::device {

// The settings of one tracking camera: a plain record copied whole. The
// defaults are those of a camera that does not exist.
struct optitrack_settings {
  int mode = 2;        // video mode
  int revision = -1;   // of the attached camera; not stored
  bool filter = true;  // infrared filter
  float ir_power = 0.0f;
  bool continuous_led = false;
  bool high_power_led = false;
  float exposure = 500.0f;
  float threshold = 200.0f;  // marker detection
  int gain = 0;
  int rate = 240;  // frames per second
  bool aec = false;
  bool agc = false;
  // 0 none, 1 the camera's own lens model, 2 the polynomial of the three
  // coefficients (-10 or less: not set).
  int lens_correction = 1;
  double lens_K1 = -10.0;
  double lens_K2 = -10.0;
  double lens_K3 = -10.0;
  bool analyze = false;  // hand the markers to the light tracker
  double wsize = 0.005;
  double smooth = 0.5;
  double extra = 0.0;
  // The status ring: 0 off, 1 the first colour, 2 the second; not stored.
  int ring_light_mode = 0;
  bool status_led = false;       // not stored
  bool numeric_display = false;  // not stored
  // The number the camera shows; carried with the record; not stored.
  int display_number = 33;

  bool operator==(const optitrack_settings&) const = default;
};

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

  // A press of a camera's button: the count goes up and the camera's
  // identifier is kept. Any thread.
  void record_button_press(const std::string& camera_identifier) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++button_presses_;
    pressed_camera_ = camera_identifier;
  }
  // The presses so far, and the identifier of the last pressed camera.
  int get_button_press_count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return button_presses_;
  }
  std::string get_pressed_camera() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return pressed_camera_;
  }

 private:
  bool camera_manager_active_ = false;
  bool listener_registered_ = false;
  mutable std::mutex mutex_;
  int button_presses_ = 0;
  std::string pressed_camera_;
};

}  // namespace oxel::device
