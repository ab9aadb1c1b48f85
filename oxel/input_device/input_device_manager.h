#pragma once

namespace oxel::input_device {

// The video input devices, an I/O module reached through its singleton.
// No capture board is handled here yet.
class input_device_manager {
 public:
  input_device_manager() = default;
  input_device_manager(const input_device_manager&) = delete;
  input_device_manager& operator=(const input_device_manager&) = delete;
};

}  // namespace oxel::input_device
