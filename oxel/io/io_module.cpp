/*
 * Gives I/O modules their shared handling of device scans, UI refreshes and stop requests.
 * Requests only raise flags under the module's mutex; update, meant to be called repeatedly, acts
 * on them. A device refresh starts the finder's worker at once, and a later update collects the
 * list when the worker is done.
 */
#include "oxel/io/io_module.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "oxel/assert.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::io {

io_module::io_module() {
  std::lock_guard lock(module_mutex_);
  // The function captures this and runs on the worker thread, so the module has to outlive a
  // running scan; the destructor waits for that reason.
  device_finder_.set_finder_func([this](std::vector<io_device_info>& found) { find_devices(found); });
}

io_module::~io_module() { wait_for_scan(); }

int io_module::get_type() const {
  OXEL_ASSERT(0, "Call to unimplemented function");
  return -1;
}

std::string io_module::get_io_module_string_from_type(int type) {
  static constexpr std::array<const char*, 21> names = {
      "Audio Devices", "Morvane",     "Input Devices", nullptr,     "Matrix Switcher", "Projector Devices",
      "SLAC Interface", "Network Switch", "Virtual Board", "VCC",   "Ostrels",         "Light Sensors",
      "Oculus Rift",   "HTC Vive",    "OSC",           "Art-Net",   "Audio Analysis",  "Keyboard",
      "MIDI",          "Network Protocol", "DirectInput"};
  // The table is indexed by type: 13 gives "HTC Vive". Type 3 is within range but has a null
  // entry, from which no string may be built, so it ends as "No Type" like -1 or 21.
  if (type < 0 || type >= static_cast<int>(names.size()) || names[static_cast<std::size_t>(type)] == nullptr) {
    singleton<log_manager>::get_instance()->add_message(
          "io_module::get_io_module_string_from_type : Could not retrieve I/O module string", WARNING, "");
    return "No Type";
  }
  return names[static_cast<std::size_t>(type)];
}

void io_module::update() {
  std::lock_guard lock(module_mutex_);
  // While a scan runs, take_results returns an empty list, which would wipe the known devices;
  // hence the second test.
  if (refresh_requested_ && !device_finder_.is_running()) {
    available_devices_ = device_finder_.take_results();
    on_devices_found();
    refresh_requested_ = false;
  }
  if (ui_update_requested_) {
    // Cleared before the call, so a request raised during update_ui survives for the next update.
    ui_update_requested_ = false;
    update_ui();
  }
}

void io_module::reset() { request_ui_update(); }

void io_module::refresh_device_list() {
  std::lock_guard lock(module_mutex_);
  // Flag and start share one lock. Otherwise update could see the request before the scan runs and
  // take the previous list as the answer.
  refresh_requested_ = true;
  device_finder_.start();
}

bool io_module::is_device_available(const io_device_info& info) const {
  std::lock_guard lock(module_mutex_);
  return std::find(available_devices_.begin(), available_devices_.end(), info) != available_devices_.end();
}

// Compares three fields only, so another unit of the same model also counts.
bool io_module::has_external_event(const io_device_info& info) const {
  std::lock_guard lock(module_mutex_);
  return std::any_of(available_devices_.begin(), available_devices_.end(), [&info](const io_device_info& d) {
    return d.type == info.type && d.manufacturer == info.manufacturer && d.model_name == info.model_name;
  });
}

std::vector<io_device_info> io_module::get_available_devices() const {
  std::lock_guard lock(module_mutex_);
  // A copy, which the caller can go through without the lock while update replaces the list.
  return available_devices_;
}

bool io_module::is_refresh_requested() const {
  std::lock_guard lock(module_mutex_);
  return refresh_requested_;
}

void io_module::request_ui_update() {
  std::lock_guard lock(module_mutex_);
  ui_update_requested_ = true;
}

bool io_module::is_ui_update_requested() const {
  std::lock_guard lock(module_mutex_);
  return ui_update_requested_;
}

bool io_module::is_stop_requested() const {
  std::lock_guard lock(module_mutex_);
  return stop_requested_;
}

void io_module::request_stop() {
  std::lock_guard lock(module_mutex_);
  stop_requested_ = true;
}

void io_module::stop_worker() {
  // A scan is one pass of the finder: the flag is what its worker reads.
  request_stop();
}

// Polls without taking the module's mutex, so a scan that needs it, for instance through
// is_stop_requested, can still finish.
void io_module::wait_for_scan() {
  while (device_finder_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace oxel::io
