#pragma once

namespace oxel::io::projector {

// The projectors under control, an I/O module reached through its singleton.
class projector_device_manager {
 public:
  projector_device_manager() = default;
  projector_device_manager(const projector_device_manager&) = delete;
  projector_device_manager& operator=(const projector_device_manager&) = delete;
};

}  // namespace oxel::io::projector
