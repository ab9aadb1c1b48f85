#include "platform/os/heap.h"

#include <malloc.h>

#include <cstddef>

namespace platform::os {

namespace {
// The largest threshold the allocator takes on a 64-bit system.
constexpr std::size_t largest_reused_block = std::size_t{32} << 20;
// Above the working set of the largest messages and frames in flight, so a
// burst's memory is still there for the next one.
constexpr std::size_t kept_free_top = std::size_t{128} << 20;
}  // namespace

void keep_freed_blocks_for_reuse() {
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(largest_reused_block));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept_free_top));
}

}  // namespace platform::os
