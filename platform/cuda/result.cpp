/*
 * Maps result codes to fixed texts; the strings are literals, so callers neither free nor copy
 * them.
 */
#include "platform/cuda/result.h"

namespace platform::cuda {

const char* result_name(result r) {
  // Without a default case, compilers can warn when a new enumerator has no text.
  switch (r) {
    case result::success: return "success";
    case result::invalid_value: return "invalid value";
    case result::not_initialized: return "not initialized";
    case result::no_device: return "no device";
    case result::invalid_device: return "invalid device";
    case result::invalid_context: return "invalid context";
    case result::invalid_handle: return "invalid handle";
    case result::not_found: return "not found";
    case result::already_mapped: return "already mapped";
    case result::not_mapped: return "not mapped";
    case result::map_failed: return "map failed";
    case result::memory_allocation: return "out of memory";
  }
  // Reached by an integer cast to `result` that matches no enumerator.
  return "unknown result";
}

}  // namespace platform::cuda
