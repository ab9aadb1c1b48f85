#pragma once

#include <cstdint>

#include "platform/cuda/gl_interop.h"
#include "platform/cuda/launch.h"

// How the particle kernels are launched: one thread per particle in blocks of
// 64, or one per pixel in 16 x 16 blocks, on the default stream. A launch the
// runtime refuses (an empty or too large shape, a bad argument) is skipped
// without a word, and nothing waits for a kernel.
namespace cuda_kernels {

constexpr std::int32_t threads_per_block = 64;
constexpr std::uint32_t pixel_block_side = 16;

struct launch_shape {
  platform::cuda::dim3 grid;
  platform::cuda::dim3 block;
};

// n / 64 blocks, one more when n is not a multiple of 64.
launch_shape shape_for_items(std::int32_t n);
// (width + 15) / 16 by (height + 15) / 16 blocks of 16 x 16.
launch_shape shape_for_pixels(std::uint32_t width, std::uint32_t height);

// The index of the item a thread handles.
inline std::int32_t item_index(const platform::cuda::thread_position& at) {
  return static_cast<std::int32_t>(at.block_idx.x * at.block_dim.x + at.thread_idx.x);
}

// Launches the kernel with its parameters in list order; answers whether
// the runtime took it (callers go on either way).
template <class... Args>
bool launch(const platform::cuda::kernel& k, const launch_shape& shape, Args&... args) {
  void* params[] = {static_cast<void*>(&args)..., nullptr};
  return platform::cuda::launch_kernel(&k, shape.grid, shape.block, 0, nullptr, params, nullptr) ==
         platform::cuda::result::success;
}

// The steps every GL-interop entry point shares: nothing for a null resource
// or no pixels; map, take the pointer, run `work` on it, unmap. A failed call
// prints "ERROR CUDA : " entry point " : " call " : " code on standard output.
template <class Work>
void with_mapped_buffer(const char* entry_point, platform::cuda::graphics_resource resource, std::uint32_t width,
                        std::uint32_t height, Work&& work);

void print_cuda_error(const char* entry_point, const char* call, platform::cuda::result code);

template <class Work>
void with_mapped_buffer(const char* entry_point, platform::cuda::graphics_resource resource, std::uint32_t width,
                        std::uint32_t height, Work&& work) {
  namespace pc = platform::cuda;
  if (resource == nullptr || static_cast<std::uint64_t>(width) * height == 0) return;
  if (const pc::result r = pc::graphics_map_resources(1, &resource, nullptr); r != pc::result::success) {
    print_cuda_error(entry_point, "cudaGraphicsMapResources", r);
    return;
  }
  pc::device_ptr mapped = 0;
  std::size_t bytes = 0;
  if (const pc::result r = pc::graphics_resource_get_mapped_pointer(mapped, bytes, resource);
      r != pc::result::success) {
    print_cuda_error(entry_point, "cudaGraphicsResourceGetMappedPointer", r);
    pc::graphics_unmap_resources(1, &resource, nullptr);
    return;
  }
  work(mapped, bytes);
  if (const pc::result r = pc::graphics_unmap_resources(1, &resource, nullptr); r != pc::result::success)
    print_cuda_error(entry_point, "cudaGraphicsUnmapResources", r);
}

}  // namespace cuda_kernels
