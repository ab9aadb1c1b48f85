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

// One block of an emission into the free slots of a pool: the block's free
// slots, in thread order and at most `per_block_cap` of them, take the next
// numbers of the launch's counter; a slot whose number is under `count` is
// born with it (`birth(slot, number)`). A block takes its numbers with one
// addition to the counter, and a block that finds the counter at `count`
// already does nothing.
template <class Birth>
void emit_into_free_slots(const platform::cuda::thread_position& block, const particle_cluster& c, std::int32_t count,
                          std::int32_t per_block_cap, std::int32_t* counter, std::int32_t n, Birth&& birth) {
  std::atomic_ref<std::int32_t> taken(*counter);
  if (taken.load(std::memory_order_relaxed) >= count) return;
  const auto first = static_cast<std::int32_t>(block.block_idx.x * block.block_dim.x);
  const std::int64_t block_end = static_cast<std::int64_t>(first) + block.block_dim.x;
  const auto end = static_cast<std::int32_t>(block_end < n ? block_end : n);
  std::int32_t wanted = 0;
  std::int32_t first_free = end;
  for (std::int32_t i = first; i < end && wanted < per_block_cap; ++i)
    if (particle_free(c, i) && wanted++ == 0) first_free = i;
  if (wanted == 0) return;
  std::int32_t number = taken.fetch_add(wanted);
  // A birth changes only its own slot, so the second walk finds the same free slots.
  for (std::int32_t i = first_free; i < end && wanted > 0 && number < count; ++i)
    if (particle_free(c, i)) {
      birth(i, number++);
      --wanted;
    }
}

}  // namespace cuda_kernels
