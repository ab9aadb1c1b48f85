#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cuda/launch.h"
#include "platform/cuda/result.h"

// Device memory. Device addresses are host addresses here, but every
// allocation counts against the presented device's `total_global_mem`, so
// that a request past what is left fails as it would on a board and the
// free-memory query reports what is left.
namespace platform::cuda {

// Allocates `bytes` (contents undefined); invalid_value for 0 bytes or a null
// output, memory_allocation when the device has not that much left.
result mem_alloc(device_ptr& out, std::size_t bytes);
// Frees an allocation of mem_alloc; 0 is accepted and does nothing;
// invalid_value for an address mem_alloc did not give.
result mem_free(device_ptr ptr);
// Sets `bytes` bytes from `ptr` to `value`.
result mem_set(device_ptr ptr, int value, std::size_t bytes);
// Copies between host and device memory (and device to device).
result memcpy_host_to_device(device_ptr dst, const void* src, std::size_t bytes);
result memcpy_device_to_host(void* dst, device_ptr src, std::size_t bytes);
result memcpy_device_to_device(device_ptr dst, device_ptr src, std::size_t bytes);
// What is left of the current device's memory (device 0 until one is set),
// and its whole size.
result mem_get_info(std::uint64_t& free_bytes, std::uint64_t& total_bytes);

}  // namespace platform::cuda
