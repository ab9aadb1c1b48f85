#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "oxel/input_device/input_device.h"

namespace oxel::input_device {

// The video inputs the program knows, an I/O module reached through its
// singleton. Device discovery is not built yet: the manager starts without
// devices, and `add_input_device` registers one.
class input_device_manager {
 public:
  input_device_manager() = default;
  input_device_manager(const input_device_manager&) = delete;
  input_device_manager& operator=(const input_device_manager&) = delete;

  // The process-wide manager (the singleton's instance, torn down with the others).
  static input_device_manager& instance();

  // The device with that id, empty when unknown.
  std::shared_ptr<input_device> get_input_device(int id);
  // A copy of the device's current texture (its pending frame uploaded); an
  // empty placeholder when there is no device with that id. GL current.
  gl::texture_rectangle get_input_texture(int id);
  // A copy of the devices by id, in increasing id order.
  std::map<int, std::shared_ptr<input_device>> get_input_devices();
  // Registers (or replaces) the device of that id, with its display name and
  // kind, and returns it.
  std::shared_ptr<input_device> add_input_device(int id, const std::string& name = "",
                                                 int kind = unknown_device_kind);
  void remove_input_device(int id);
  void clear();

 private:
  std::mutex mutex_;
  std::map<int, std::shared_ptr<input_device>> devices_;
};

}  // namespace oxel::input_device
