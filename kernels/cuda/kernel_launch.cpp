/*
 * Turns item and pixel counts into launch grids, rounding up so that a partly filled block still
 * runs, and prints failed device calls.
 */
#include "kernels/cuda/kernel_launch.h"

#include <iostream>

namespace cuda_kernels {

// For n = 130 this gives 2 + 1 = 3 blocks, or 192 threads, so a kernel must skip item indices from
// n upward.
launch_shape shape_for_items(std::int32_t n) {
  launch_shape s;
  const std::int32_t blocks = n / threads_per_block + (n % threads_per_block != 0 ? 1 : 0);
  s.grid.x = blocks > 0 ? static_cast<std::uint32_t>(blocks) : 0;
  s.block.x = threads_per_block;
  return s;
}

// 1920 x 1080 gives 120 x 68 blocks; these cover 1088 rows, so kernels must ignore positions
// outside the picture.
launch_shape shape_for_pixels(std::uint32_t width, std::uint32_t height) {
  launch_shape s;
  s.grid.x = (width + pixel_block_side - 1) / pixel_block_side;
  s.grid.y = (height + pixel_block_side - 1) / pixel_block_side;
  s.block.x = pixel_block_side;
  s.block.y = pixel_block_side;
  return s;
}

void print_cuda_error(const char* entry_point, const char* call, platform::cuda::result code) {
  // Standard output, not the log: these lines come from the device layer.
  std::cout << "ERROR CUDA : " << entry_point << " : " << call << " : " << static_cast<int>(code) << '\n'
            << std::flush;
}

}  // namespace cuda_kernels
