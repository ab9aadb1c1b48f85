#pragma once

#include <string>

#include "oxel/device/optitrack.h"
#include "oxel/input_device/input_device.h"

namespace oxel::input_device {

// One tracking camera as an input of the show (device kind 7). No camera
// library runs here: the device keeps the settings record its camera would
// be given, so that the calibration and the editor read back what they set.
class optitrack_input_device : public input_device {
 public:
  explicit optitrack_input_device(int id) : input_device(id, tracking_camera_kind) {}

  // A copy of the camera's settings, under the device mutex.
  device::optitrack_settings get_camera_settings() const;
  // Applies the record to the camera, under the device mutex.
  void set_camera_settings(const device::optitrack_settings& settings);

 private:
  device::optitrack_settings settings_;
};

// The device as a tracking camera; null for a null device or another kind.
optitrack_input_device* as_optitrack_input_device(input_device* device);

}  // namespace oxel::input_device
