#pragma once

#include "oxel/io/io_module.h"

namespace oxel::io::projector {

// The projectors under control, an I/O module reached through its singleton.
class projector_device_manager : public io_module {
 public:
  projector_device_manager() = default;
  int get_type() const override { return 5; }
  projector_device_manager(const projector_device_manager&) = delete;
  projector_device_manager& operator=(const projector_device_manager&) = delete;
};

}  // namespace oxel::io::projector
