#pragma once

#include <cstdint>

namespace platform::gpu_direct {

// The calls of the GPU-direct transfer library the capture devices make.
// The default backend finds no library: every call fails, so the devices
// take their system-memory path.
struct required_constants {
  std::uint32_t buffer_address_alignment = 0;
  std::uint32_t buffer_gpu_stride_alignment = 0;
  std::uint32_t semaphore_address_alignment = 0;
  std::uint32_t semaphore_allocation_size = 0;
  std::uint32_t semaphore_payload_offset = 0;
  std::uint32_t semaphore_payload_size = 0;
};

// Whether a transfer library was found on this machine.
bool is_library_present();
// Sets up the library for the current GL context (sharing it); false without a library.
bool init_gl_context();
bool get_required_constants(required_constants& out);
void close_gl_context();

}  // namespace platform::gpu_direct
