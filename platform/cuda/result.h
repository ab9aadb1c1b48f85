#pragma once

// Outcomes of the calls of the compute layer.
namespace platform::cuda {

enum class result : int {
  success = 0,
  invalid_value,    // an argument out of its range (sizes, launch shapes, null outputs)
  not_initialized,  // init was not called, or found no device
  no_device,        // the layer presents no device
  invalid_device,   // a device index outside the presented list
  invalid_context,  // no context is current, or the context no longer exists
  invalid_handle,   // an unknown or destroyed module, function, lock or resource
  not_found,        // a module or kernel name that is not built into the program
  already_mapped,
  not_mapped,
  map_failed,  // the GL buffer could not be copied (no GL context, deleted buffer)
  memory_allocation,  // the device has not that much memory left
};

// A short English name of the result, for log lines.
const char* result_name(result r);

}  // namespace platform::cuda
