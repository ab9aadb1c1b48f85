// Lookups of the input devices by id and by name, for the calibration and
// the editor.
#include "oxel/input_device/input_device_lookup.h"

#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"

namespace oxel::input_device {

std::shared_ptr<input_device> get_input_device(int id) {
  return input_device_manager::instance().get_input_device(id);
}

std::shared_ptr<optitrack_input_device> get_optitrack_input_device(int id) {
  std::shared_ptr<input_device> device = get_input_device(id);
  if (!device || device->get_kind() != tracking_camera_kind) return nullptr;
  return std::dynamic_pointer_cast<optitrack_input_device>(device);
}

std::shared_ptr<input_device> find_input_device_by_name(const std::string& name) {
  io::io_device_info info;
  info.model_name = name;
  return input_device_manager::instance().find_device(info);
}

}  // namespace oxel::input_device
