#pragma once

#include <cstdint>

#include "platform/cuda/result.h"

// Kernels and their launch. A kernel is a plain C++ function run once per
// thread of the launch shape (grid of blocks of threads), given its position
// and the launch's parameter list. The launcher runs the blocks on the CPU
// with OpenMP and returns when all of them are done; blocks must not depend on
// one another, and there is no block-shared memory. Device addresses are host
// addresses.
namespace platform::cuda {

using device_ptr = std::uint64_t;
// A queue of work; 0 is the default one. Launches are synchronous here.
using stream = void*;

struct dim3 {
  std::uint32_t x = 1;
  std::uint32_t y = 1;
  std::uint32_t z = 1;
};

// Where one thread of a launch stands.
struct thread_position {
  dim3 block_idx;
  dim3 thread_idx;
  dim3 block_dim;
  dim3 grid_dim;
};

// params[i] points at the i-th kernel parameter's value.
using kernel_body = void (*)(const thread_position& at, void* const* params);
// The same work for every thread of one block at once (thread_idx unset), so
// that the parameters are read once and the per-thread loop can be inlined.
using block_body = void (*)(const thread_position& block, void* const* params);

// The same work for `block_count` consecutive blocks of a one-dimensional
// launch (grid and block of height and depth 1), from `first.block_idx.x` on:
// the parameters are read once per run of blocks, not once per block.
using block_run_body = void (*)(const thread_position& first, std::uint32_t block_count, void* const* params);

// A kernel of the program's built-in table. The launcher runs the block-run
// body for a one-dimensional launch when there is one, else the block body
// when there is one, else the thread body for each thread.
struct kernel {
  const char* name;
  kernel_body body;
  block_body block = nullptr;
  block_run_body block_run = nullptr;
};
using function = const kernel*;  // null: none

// Runs the kernel over grid × block threads. Needs a current context;
// invalid_value for an empty or too large shape, for shared memory, for extra
// options, and for a null kernel (or one without a body) or parameter list.
result launch_kernel(function f, dim3 grid, dim3 block, unsigned shared_mem_bytes, stream s,
                     void** params, void** extra);

}  // namespace platform::cuda
