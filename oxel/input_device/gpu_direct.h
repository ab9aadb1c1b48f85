#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/gpu_direct/gpu_direct.h"

namespace oxel::input_device {

// The GPU-direct transfer service (a process-wide singleton): copies frames
// from locked system memory straight into GL textures where the platform
// has the library. Devices read `available` before they choose that path.
class gpu_direct {
 public:
  gpu_direct() = default;
  gpu_direct(const gpu_direct&) = delete;
  gpu_direct& operator=(const gpu_direct&) = delete;
  ~gpu_direct();

  // Sets the service up for the current GL context; a failure is logged
  // ("gpu_direct : initialization failed.") and leaves the service unavailable.
  void init();
  bool is_available() const;

  bool available = false;

 private:
  mutable std::recursive_mutex mutex_;
  platform::gpu_direct::required_constants constants_;
  std::map<std::uint32_t, std::uint64_t> gpu_buffers_;
};

}  // namespace oxel::input_device
