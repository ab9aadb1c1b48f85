#pragma once

#include <cstdint>

#include "platform/cuda/launch.h"
#include "platform/cuda/result.h"

namespace oxel::video {

// Threads per block of the NV12 copy: each thread covers two pixels across.
inline constexpr platform::cuda::dim3 nv12_block_shape{32, 16, 1};

// The grid that covers a frame of that size with blocks of `nv12_block_shape`;
// the sums are done on unsigned 32-bit values, as the launch takes them.
platform::cuda::dim3 get_nv12_grid(int width, int height);

// Launches the kernel that copies a decoded NV12 frame (luma rows, then the
// interleaved chroma rows) from the source pitch to the destination pitch on
// `stream`; returns the launch's result unchanged and logs nothing. The caller
// holds the compute context and the decoder's context lock.
platform::cuda::result launch_nv12_kernel(std::uint64_t src_ptr, int src_pitch, std::uint64_t dst_ptr,
                                          int dst_pitch, int width, int height,
                                          platform::cuda::function kernel, platform::cuda::stream stream);

}  // namespace oxel::video
