#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/device/optitrack_settings.h"
#include "oxel/signal.h"
#include "platform/camera_library/camera_library.h"

namespace oxel::device {

// The program's link to the tracking cameras' library, reached through its
// singleton: switches the library on and off, lists the cameras by name,
// hands out library cameras, relays the library's camera events and keeps
// which camera's button was pressed last.
class optitrack : public platform::camera_library::camera_manager_listener {
 public:
  optitrack() = default;
  optitrack(const optitrack&) = delete;
  optitrack& operator=(const optitrack&) = delete;
  ~optitrack() override;

  // Emitted on the library's threads.
  signal<> camera_connected;
  signal<> camera_removed;
  // Emitted by `shutdown` before the library's manager, and with it every
  // library camera, is destroyed: a camera still attached lets its own go.
  signal<> library_closing;

  // Registers (true) or unregisters (false) the listener when the value
  // changes.
  void set_library_enabled(bool enabled);
  void register_listener();
  // Nothing when the library's manager is not active (never started or
  // already destroyed).
  void unregister_listener();
  bool is_library_enabled() const;
  // The synchronised frame-group mode is never switched on here.
  bool is_sync_enabled() const;
  bool are_cameras_initialized() const;
  bool wait_for_initialization() const;
  // Null while the library is disabled.
  platform::camera_library::camera* get_camera(int uid) const;
  // "OptiTrack - " + serial per camera, in the library's order; empty while
  // the library is disabled.
  std::vector<std::string> get_camera_names();

  // A press of a camera's hardware button: its name and the time are kept.
  void on_camera_button(const std::string& camera_name);
  std::string get_button_camera() const;
  std::int64_t get_button_time() const;

  // Tells the cameras (`library_closing`), unregisters the listener and shuts
  // the library down.
  void shutdown();

  void on_camera_connected() override { camera_connected.emit(); }
  void on_camera_removed() override { camera_removed.emit(); }

 private:
  mutable std::recursive_mutex mutex_;
  bool library_enabled_ = false;
  bool sync_enabled_ = false;
  std::string button_camera_;
  std::int64_t button_time_ = 0;
};

}  // namespace oxel::device
