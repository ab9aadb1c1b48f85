/*
 * Holds the list of presented devices, the initialised flag and the two chosen device indexes in
 * one process-wide state behind a mutex. The list starts with the CPU device, whose properties are
 * built from OpenMP, sysconf and the launcher limits. Replacing the list resets the flag and both
 * choices, so init has to run again before gl_ctx_create succeeds.
 */
#include "platform/cuda/device.h"

#include <omp.h>
#include <unistd.h>

#include <mutex>

#include "platform/cuda/cuda_internal.h"

namespace platform::cuda {
namespace {

struct device_state {
  std::mutex mutex;
  std::vector<device_properties> devices{cpu_device()};
  bool initialized = false;
  int device = -1;
  int gl_device = -1;
};

device_state& state() {
  static device_state s;
  return s;
}

// The caller must already hold the state's mutex, which is not recursive and so cannot be taken
// again here. With one device, 0 passes and -1 and 1 fail.
bool in_range(const device_state& s, int device) {
  return device >= 0 && static_cast<std::size_t>(device) < s.devices.size();
}

}  // namespace

device_properties cpu_device() {
  device_properties p;
  p.name = "CPU (" + std::to_string(omp_get_max_threads()) + " threads)";
  p.major = 1;
  p.minor = 0;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 for a value it cannot tell; the total then stays 0. Otherwise 4194304 pages
  // of 4096 bytes give 17179869184 bytes. Both factors are widened to 64 bits before multiplying.
  if (pages > 0 && page_size > 0)
    p.total_global_mem = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  // Kernel bodies run as plain functions: there is no block-shared memory.
  p.shared_mem_per_block = 0;
  p.max_threads_per_block = detail::max_threads_per_block;
  for (int i = 0; i < 3; ++i) {
    p.max_threads_dim[i] = static_cast<int>(detail::max_block_dim[i]);
    p.max_grid_size[i] = static_cast<int>(detail::max_grid_dim[i]);
  }
  p.tcc_driver = false;
  return p;
}

result init(unsigned flags) {
  if (flags != 0) return result::invalid_value;
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  // Worked out afresh on each call, so repeating init is harmless and an empty list leaves the
  // layer uninitialised.
  s.initialized = !s.devices.empty();
  return s.initialized ? result::success : result::no_device;
}

result get_device_count(int& count) {
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  // The count is written even when the result is no_device; the caller then reads 0.
  count = static_cast<int>(s.devices.size());
  return s.devices.empty() ? result::no_device : result::success;
}

result get_device_properties(device_properties& out, int device) {
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  if (!in_range(s, device)) return result::invalid_device;
  out = s.devices[static_cast<std::size_t>(device)];
  return result::success;
}

result set_device(int device) {
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  if (!in_range(s, device)) return result::invalid_device;
  s.device = device;
  return result::success;
}

result gl_set_gl_device(int device) {
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  if (!in_range(s, device)) return result::invalid_device;
  s.gl_device = device;
  return result::success;
}

int get_device() {
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  return s.device;
}

int get_gl_device() {
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  return s.gl_device;
}

void present_devices(std::vector<device_properties> devices) {
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  s.devices = std::move(devices);
  // Old indexes could point past the end of the new list, so both choices go back to -1 along with
  // the flag.
  s.initialized = false;
  s.device = -1;
  s.gl_device = -1;
}

void present_default_devices() { present_devices({cpu_device()}); }

namespace detail {
bool is_initialized() {
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  return s.initialized;
}
bool is_device(int device) {
  device_state& s = state();
  std::lock_guard lock(s.mutex);
  return in_range(s, device);
}
}  // namespace detail

}  // namespace platform::cuda
