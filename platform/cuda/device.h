#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cuda/result.h"

// The compute devices of the host. There is no GPU here: the layer presents
// one CPU device whose kernels run on the OpenMP launcher. The device list can
// be replaced (machines with several boards, or none) so that device choice
// can be exercised; every presented device still runs on the CPU.
namespace platform::cuda {

struct device_properties {
  std::string name;
  int major = 0;  // compute capability
  int minor = 0;
  std::uint64_t total_global_mem = 0;      // bytes
  std::uint64_t shared_mem_per_block = 0;  // bytes
  int max_threads_per_block = 0;
  int max_threads_dim[3] = {0, 0, 0};
  int max_grid_size[3] = {0, 0, 0};
  bool tcc_driver = false;  // compute-only device without a display
};

// Starts the layer (flags must be 0); no_device when no device is presented.
result init(unsigned flags);
result get_device_count(int& count);
result get_device_properties(device_properties& out, int device);
// The device of the calling process's runtime work, and the one bound to GL.
result set_device(int device);
result gl_set_gl_device(int device);
// -1 until set.
int get_device();
int get_gl_device();

// The one device this host offers: the CPU through the launcher.
device_properties cpu_device();
// Replaces the presented devices (an empty list: a machine without a device)
// and forgets the chosen runtime and GL devices.
void present_devices(std::vector<device_properties> devices);
// Back to the one CPU device.
void present_default_devices();

}  // namespace platform::cuda
