/*
 * Checks a launch and runs its blocks on the CPU, sharing them among OpenMP threads. A kernel with
 * a block-run body gets whole ranges of blocks when the shape is one-dimensional; otherwise each
 * block goes through its block body or a loop over the thread body. Blocks may run at the same
 * time and in any order, while the parameter list is shared by them all.
 */
#include "platform/cuda/launch.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>

#include "platform/cuda/cuda_internal.h"

namespace platform::cuda {
namespace {

bool fits(const dim3& d, const std::uint32_t (&limit)[3]) {
  return d.x >= 1 && d.y >= 1 && d.z >= 1 && d.x <= limit[0] && d.y <= limit[1] && d.z <= limit[2];
}

// Turns a linear block number into a position, x running fastest: in a 4×3×2 grid, block 17 is x =
// 17 % 4 = 1, y = (17 / 4) % 3 = 1, z = 17 / 12 = 1.
void run_block(const kernel& k, const dim3& grid, const dim3& block, std::uint64_t linear,
               void* const* params) {
  thread_position at;
  at.grid_dim = grid;
  at.block_dim = block;
  at.block_idx.x = static_cast<std::uint32_t>(linear % grid.x);
  at.block_idx.y = static_cast<std::uint32_t>((linear / grid.x) % grid.y);
  at.block_idx.z = static_cast<std::uint32_t>(linear / (static_cast<std::uint64_t>(grid.x) * grid.y));
  if (k.block != nullptr) {
    k.block(at, params);
    return;
  }
  for (std::uint32_t z = 0; z < block.z; ++z)
    for (std::uint32_t y = 0; y < block.y; ++y)
      for (std::uint32_t x = 0; x < block.x; ++x) {
        at.thread_idx = dim3{x, y, z};
        k.body(at, params);
      }
}

// A one-dimensional launch as one run of blocks per OpenMP thread, in the
// order a static schedule would share them; one thread runs them all without
// starting a parallel region.
void run_block_runs(const kernel& k, const dim3& grid, const dim3& block, void* const* params) {
  thread_position first;
  first.block_idx = dim3{0, 0, 0};
  first.thread_idx = dim3{0, 0, 0};
  first.grid_dim = grid;
  first.block_dim = block;
  const std::uint32_t blocks = grid.x;
  const auto most = static_cast<std::uint64_t>(omp_get_max_threads());
  const int threads = static_cast<int>(std::min<std::uint64_t>(most, blocks));
  if (threads <= 1) {
    k.block_run(first, blocks, params);
    return;
  }
#pragma omp parallel num_threads(threads) firstprivate(first)
  {
    const auto t = static_cast<std::uint64_t>(omp_get_thread_num());
    const auto count = static_cast<std::uint64_t>(omp_get_num_threads());
    // The 64-bit `t` widens the product before the division. Neighbouring runs share their bounds,
    // so no block is lost or repeated: 10 blocks on 4 threads start at 0, 2, 5 and 7.
    const auto begin = static_cast<std::uint32_t>(blocks * t / count);
    const auto end = static_cast<std::uint32_t>(blocks * (t + 1) / count);
    // `first` is firstprivate, so each thread moves its own copy.
    first.block_idx.x = begin;
    if (end > begin) k.block_run(first, end - begin, params);
  }
}

}  // namespace

result launch_kernel(function f, dim3 grid, dim3 block, unsigned shared_mem_bytes, stream,
                     void** params, void** extra) {
  if (!detail::has_current_context()) return result::invalid_context;
  // A block-run body alone is not enough, since other shapes need one of the other two.
  if (f == nullptr || (f->body == nullptr && f->block == nullptr) || params == nullptr)
    return result::invalid_value;
  if (shared_mem_bytes != 0 || extra != nullptr) return result::invalid_value;
  if (!fits(grid, detail::max_grid_dim) || !fits(block, detail::max_block_dim)) return result::invalid_value;
  // Each side can be within its limit while the product is not, so the total is checked too.
  const std::uint64_t threads = static_cast<std::uint64_t>(block.x) * block.y * block.z;
  if (threads > static_cast<std::uint64_t>(detail::max_threads_per_block)) return result::invalid_value;

  const std::int64_t blocks =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(grid.x) * grid.y * grid.z);
  const kernel& k = *f;
  if (k.block_run != nullptr && grid.y == 1 && grid.z == 1 && block.y == 1 && block.z == 1) {
    run_block_runs(k, grid, block, params);
    return result::success;
  }
  if (blocks == 1 || omp_get_max_threads() == 1) {
    for (std::int64_t b = 0; b < blocks; ++b) run_block(k, grid, block, static_cast<std::uint64_t>(b), params);
    return result::success;
  }
#pragma omp parallel for schedule(static)
  for (std::int64_t b = 0; b < blocks; ++b) run_block(k, grid, block, static_cast<std::uint64_t>(b), params);
  return result::success;
}

}  // namespace platform::cuda
