#include "oxel/input_device/optitrack_input_device.h"

namespace oxel::input_device {

device::optitrack_settings optitrack_input_device::get_camera_settings() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

std::vector<math::vector<2, double>> optitrack_input_device::get_markers() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return markers_;
}

double optitrack_input_device::get_marker_radius(std::size_t index) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return index < marker_radii_.size() ? marker_radii_[index] : unmeasured_marker_radius;
}

void optitrack_input_device::set_markers(std::vector<math::vector<2, double>> markers, std::vector<double> radii) {
  const std::lock_guard<std::mutex> lock(mutex_);
  markers_ = std::move(markers);
  marker_radii_ = std::move(radii);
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
