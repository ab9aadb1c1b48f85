#pragma once

#include <cstdint>

#include "platform/cuda/context.h"

// What the files of the compute layer share among themselves.
namespace platform::cuda::detail {

// Launch shapes the CPU launcher accepts (what cpu_device reports).
inline constexpr int max_threads_per_block = 1024;
inline constexpr std::uint32_t max_block_dim[3] = {1024, 1024, 64};
inline constexpr std::uint32_t max_grid_dim[3] = {2147483647u, 65535u, 65535u};

bool is_initialized();
bool is_device(int device);
// True when a live context is current on the calling thread.
bool has_current_context();
bool is_live_context(context ctx);

}  // namespace platform::cuda::detail
