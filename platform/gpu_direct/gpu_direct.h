#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gpu_direct {

// The calls of the GPU-direct transfer library the capture devices make.
// No such library exists on this platform: every call fails, so the devices
// take their system-memory path. Tests switch on the simulated library,
// which copies locked system memory into the texture through GL and records
// the calls it is given.
struct required_constants {
  std::uint32_t buffer_address_alignment = 0;
  std::uint32_t buffer_gpu_stride_alignment = 0;
  std::uint32_t semaphore_address_alignment = 0;
  std::uint32_t semaphore_allocation_size = 0;
  std::uint32_t semaphore_payload_offset = 0;
  std::uint32_t semaphore_payload_size = 0;
};

// A system-memory buffer: 4-byte texels of two pixels of 8-bit 4:2:2 video.
struct system_memory_desc {
  std::uint32_t width = 0;   // texels
  std::uint32_t height = 0;  // lines
  std::uint32_t stride = 0;  // bytes of a line
  std::uint32_t size = 0;    // bytes
  int format = 0;
  int type = 0;
  void* address = nullptr;
};

// Whether a transfer library was found on this machine.
bool is_library_present();
// Sets up the library for the current GL context (sharing it); false without a library.
bool init_gl_context();
bool get_required_constants(required_constants& out);
void close_gl_context();
// The GPU side of a GL texture.
bool create_gpu_texture(std::uint32_t texture, std::uint64_t& handle);
bool free_buffer(std::uint64_t handle);
// A semaphore word the library signals.
bool import_sync_object(volatile std::uint32_t* semaphore, std::uint64_t& handle);
bool free_sync_object(std::uint64_t handle);
bool create_buffer(const system_memory_desc& desc, std::uint64_t& handle);
bool destroy_buffer(std::uint64_t handle);
bool bind_to_gl_context(std::uint64_t handle);
bool unbind_from_gl_context(std::uint64_t handle);
bool begin();
bool end();
bool map_buffer_wait(std::uint64_t gpu_buffer);
bool map_buffer_end(std::uint64_t gpu_buffer);
// The GL side's bracket around its use of a texture the library fills: waits
// for the copy into it to end, then hands the texture back.
bool map_buffer_wait_api(std::uint64_t gpu_buffer);
bool map_buffer_end_api(std::uint64_t gpu_buffer);
// Copies `lines` lines from the system-memory buffer into the GPU buffer;
// the texture holds them when the call returns.
bool memcpy_lined(std::uint64_t source, std::uint64_t source_sync, std::uint32_t acquire_value,
                  std::uint64_t timeout, std::uint64_t destination, std::uint64_t destination_sync,
                  std::uint32_t release_value, std::uint32_t start_line, std::uint32_t lines);

namespace simulation {
// The simulated library answers as present (on) or absent (off, the default).
void set_present(bool present);
// The calls made since the last clear, by name ("begin", "memcpy_lined", ...).
std::vector<std::string> calls();
void clear_calls();
// The next call of that name fails once.
void fail_next(const std::string& call);
}  // namespace simulation

}  // namespace platform::gpu_direct
