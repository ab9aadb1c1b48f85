#pragma once

#include <atomic>
#include <cstdint>

#include "kernels/cuda/kernel_launch.h"
#include "kernels/cuda/particle_device.h"

namespace cuda_kernels {

// At most `per_block_cap` births per block, so that the free slots of the
// first blocks do not take the whole emission.
inline std::int32_t emission_cap_per_block(std::int32_t count, std::int32_t n) {
  const std::int32_t blocks = static_cast<std::int32_t>(shape_for_items(n).grid.x);
  return count / (blocks > 0 ? blocks : 1) + 1;
}

// One block of an emission into the free slots of a pool: each free slot,
// in thread order, counts itself in the block's own counter and, while that
// stays under the cap, takes the next number of the launch's counter; a slot
// whose number is under `count` is born with it (`birth(slot, number)`).
template <class Birth>
void emit_into_free_slots(const platform::cuda::thread_position& block, const particle_cluster& c, std::int32_t count,
                          std::int32_t per_block_cap, std::int32_t* counter, std::int32_t n, Birth&& birth) {
  std::int32_t emitted_in_block = 0;
  for (std::uint32_t t = 0; t < block.block_dim.x; ++t) {
    const std::int32_t i = static_cast<std::int32_t>(block.block_idx.x * block.block_dim.x + t);
    if (i >= n) return;
    if (!particle_free(c, i)) continue;
    if (emitted_in_block++ >= per_block_cap) return;
    const std::int32_t number = std::atomic_ref<std::int32_t>(*counter).fetch_add(1);
    if (number < count) birth(i, number);
  }
}

}  // namespace cuda_kernels
