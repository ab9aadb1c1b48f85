#include "oxel/input_device/optitrack_input_device.h"

namespace oxel::input_device {

device::optitrack_settings optitrack_input_device::get_camera_settings() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

void optitrack_input_device::set_camera_settings(const device::optitrack_settings& settings) {
  const std::lock_guard<std::mutex> lock(mutex_);
  settings_ = settings;
}

optitrack_input_device* as_optitrack_input_device(input_device* device) {
  if (device == nullptr || device->get_kind() != tracking_camera_kind) return nullptr;
  return dynamic_cast<optitrack_input_device*>(device);
}

}  // namespace oxel::input_device
