/*
 * Wraps the camera library's global manager behind one lock and an on/off flag, so that callers
 * get empty or null answers while it is off. set_library_enabled registers this object as
 * listener, and get_camera_names then waits for the cameras before it lists them. Public methods
 * call each other with the lock held, which is why the mutex is recursive. shutdown has to
 * announce the closing first, while the library's cameras still exist.
 */
#include "oxel/device/optitrack.h"

#include "oxel/timing/clock.h"

namespace oxel::device {

namespace lib = platform::camera_library;

namespace {
// The names are listed one caller at a time, so that the first wait for the
// library's cameras runs once.
std::mutex optitrack_camera_list_mutex;
// Guarded by optitrack_camera_list_mutex and shared by the whole process. It stays false when a
// wait ends without cameras, so the next listing waits again.
bool cameras_initialized = false;
}  // namespace

optitrack::~optitrack() { shutdown(); }

void optitrack::set_library_enabled(bool enabled) {
  const std::lock_guard lock(mutex_);
  if (enabled == library_enabled_) return;
  if (enabled)
    register_listener();
  else
    unregister_listener();
  // Set after the listener call, so an exception from that call leaves the old value.
  library_enabled_ = enabled;
}

void optitrack::register_listener() {
  const std::lock_guard lock(mutex_);
  lib::manager::register_listener(this);
}

void optitrack::unregister_listener() {
  const std::lock_guard lock(mutex_);
  if (lib::manager::is_active()) lib::manager::unregister_listener(this);
}

bool optitrack::is_library_enabled() const {
  const std::lock_guard lock(mutex_);
  return library_enabled_;
}

bool optitrack::is_sync_enabled() const {
  const std::lock_guard lock(mutex_);
  return sync_enabled_;
}

bool optitrack::are_cameras_initialized() const {
  const std::lock_guard lock(mutex_);
  return library_enabled_ && lib::manager::are_cameras_initialized();
}

bool optitrack::wait_for_initialization() const {
  // The lock is held for the whole wait, so other methods that take it block until the library
  // answers.
  const std::lock_guard lock(mutex_);
  return library_enabled_ && lib::manager::wait_for_initialization();
}

lib::camera* optitrack::get_camera(int uid) const {
  const std::lock_guard lock(mutex_);
  return library_enabled_ ? lib::manager::get_camera(uid) : nullptr;
}

std::vector<std::string> optitrack::get_camera_names() {
  const std::lock_guard names_lock(optitrack_camera_list_mutex);
  std::vector<std::string> names;
  if (!is_library_enabled()) return names;
  if (!cameras_initialized) {
    wait_for_initialization();
    cameras_initialized = are_cameras_initialized();
  }
  for (const lib::camera_entry& entry : lib::manager::camera_list())
    names.push_back("OptiTrack - " + std::to_string(entry.serial));
  return names;
}

void optitrack::on_camera_button(const std::string& camera_name) {
  const std::lock_guard lock(mutex_);
  button_camera_ = camera_name;
  button_time_ = timing::get_system_time_ms_64();
}

std::string optitrack::get_button_camera() const {
  const std::lock_guard lock(mutex_);
  return button_camera_;
}

std::int64_t optitrack::get_button_time() const {
  const std::lock_guard lock(mutex_);
  return button_time_;
}

void optitrack::shutdown() {
  // Without the lock: a camera's stop waits for its capture thread, which
  // may be asking for it.
  library_closing.emit();
  const std::lock_guard lock(mutex_);
  unregister_listener();
  // The destructor calls shutdown too; after an explicit shutdown this check keeps the manager
  // from being destroyed twice.
  if (lib::manager::is_active()) {
    lib::manager::shutdown();
    lib::manager::destroy_instance();
  }
}

}  // namespace oxel::device
