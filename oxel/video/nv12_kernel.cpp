/*
 * Sizes and starts a CUDA kernel over a frame, rounding partial blocks up so that the right and
 * bottom edges are covered.
 */
#include "oxel/video/nv12_kernel.h"

namespace oxel::video {

platform::cuda::dim3 get_nv12_grid(int width, int height) {
  return {(static_cast<std::uint32_t>(width) + 63u) >> 6, (static_cast<std::uint32_t>(height) + 15u) >> 4, 1};
}

platform::cuda::result launch_nv12_kernel(std::uint64_t src_ptr, int src_pitch, std::uint64_t dst_ptr,
                                          int dst_pitch, int width, int height,
                                          platform::cuda::function kernel, platform::cuda::stream stream) {
  // The order and types here must match the kernel's own parameter list.
  void* params[] = {&src_ptr, &src_pitch, &dst_ptr, &dst_pitch, &width, &height};
  return platform::cuda::launch_kernel(kernel, get_nv12_grid(width, height), nv12_block_shape, 0, stream,
                                       params, nullptr);
}

}  // namespace oxel::video
