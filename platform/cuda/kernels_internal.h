#pragma once

#include <span>

#include "platform/cuda/launch.h"

// The program's built-in kernels and the modules that hold them.
namespace platform::cuda::detail {

struct built_in_module {
  const char* file_name;
  std::span<const kernel> kernels;
};

// Every built-in module.
std::span<const built_in_module> built_in_modules();

// Copies an NV12 frame (luma rows, then height / 2 rows of interleaved
// chroma) between pitches, two pixels across per thread. Parameters: source
// address (u64), source pitch (int), destination address (u64), destination
// pitch (int), width (int), height (int).
void passthru_nv12(const thread_position& at, void* const* params);
// The same for every thread of a block.
void passthru_nv12_block(const thread_position& block, void* const* params);

}  // namespace platform::cuda::detail
