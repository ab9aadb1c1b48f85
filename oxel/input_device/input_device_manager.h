#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "oxel/input_device/input_device.h"
#include "oxel/io/io_module.h"
#include "oxel/notifier.h"

namespace oxel::input_device {

// The text the manager sends, as "INPUT_DEVICE_MANAGER", when its device list changed.
inline constexpr const char* refresh_notification = "im_refresh_notification_message_type";

// The video inputs the program knows, an I/O module reached through its
// singleton. Device discovery is not built yet: the manager starts without
// devices, and `add_input_device` registers one. Every change of the list
// is announced with `refresh_notification`, on the caller's thread, after
// the manager's mutex is released.
class input_device_manager : public notifier, public io::io_module {
 public:
  input_device_manager() : notifier("INPUT_DEVICE_MANAGER") {}

  // The I/O module type the host names "Input Devices".
  int get_type() const override { return 2; }
  // Once per application step (main thread, GL current): every device's step
  // and light tracking, with depth testing off meanwhile.
  void update() override;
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
  // The position of the device among the live devices (in id order); -1
  // when there is no device with that id.
  int get_device_position(int id);
  // Registers (or replaces) the device of that id, with its name and kind,
  // and returns it; a tracking camera (kind 7) is an optitrack_input_device.
  std::shared_ptr<input_device> add_input_device(int id, const std::string& name = "",
                                                 int kind = unknown_device_kind);
  // Registers (or replaces, by its id) a device its capture driver made.
  void add_device(std::shared_ptr<input_device> device);
  void remove_input_device(int id);
  // One tracking camera per name the camera library lists, each with its
  // camera object, under the next free ids; the number added.
  int add_tracking_cameras();
  // Asks for the device list again: with no discovery of its own the
  // manager announces the list it holds.
  void refresh();
  void clear();

 private:
  std::mutex mutex_;
  std::map<int, std::shared_ptr<input_device>> devices_;
};

}  // namespace oxel::input_device
