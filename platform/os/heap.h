#pragma once

namespace platform::os {

// Has the C library's allocator keep and reuse the memory of freed blocks
// up to 32 MiB (network messages, frames) instead of mapping each one anew
// and giving it back when freed: a block of that size then comes from memory
// the process already touched, not from fresh pages the system must map and
// zero, one fault at a time. Up to 128 MiB freed at the top of a heap stays
// with the process. Called once at start, before the threads; a no-op where
// the allocator has no such settings (e.g. under a sanitizer's allocator).
void keep_freed_blocks_for_reuse();

}  // namespace platform::os
