#pragma once

#include <memory>
#include <string>

namespace oxel::input_device {

class input_device;
class optitrack_input_device;

// The manager's device with that id; empty when there is none.
std::shared_ptr<input_device> get_input_device(int id);
// The same device as a tracking camera when it is one (kind 7); else empty.
std::shared_ptr<optitrack_input_device> get_optitrack_input_device(int id);
// The first device whose model name is `name`, of any kind; empty when none.
std::shared_ptr<input_device> find_input_device_by_name(const std::string& name);

}  // namespace oxel::input_device
