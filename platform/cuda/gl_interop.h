#pragma once

#include <cstddef>

#include "platform/cuda/launch.h"
#include "platform/cuda/result.h"

// GL buffers seen by kernels. Mapping copies the buffer's bytes out of GL
// into host memory that kernels address; unmapping copies them back into the
// buffer. Both need a current compute context and the GL context that owns
// the buffer current on the calling thread; the GL binding of the copy-read
// target is kept as it was.
namespace platform::cuda {

struct graphics_resource_object;
using graphics_resource = graphics_resource_object*;  // null: none

// Registration flags (bit mask).
inline constexpr unsigned register_flags_none = 0;
inline constexpr unsigned register_flags_read_only = 1;      // unmapping writes nothing back
inline constexpr unsigned register_flags_write_discard = 2;  // mapping reads nothing

// Registers a GL buffer object name; invalid_value when it names no buffer.
result graphics_gl_register_buffer(graphics_resource& out, unsigned gl_buffer, unsigned flags);
// Forgets the resource (a mapped one loses what was written to it).
result graphics_unregister_resource(graphics_resource resource);
// Maps all resources or none; already_mapped when one of them is mapped.
result graphics_map_resources(unsigned count, graphics_resource* resources, stream s);
// The host copy of a mapped resource and its size in bytes.
result graphics_resource_get_mapped_pointer(device_ptr& out, std::size_t& size,
                                            graphics_resource resource);
// Writes the copies back and unmaps; map_failed when a buffer could not be
// written (every resource is unmapped all the same).
result graphics_unmap_resources(unsigned count, graphics_resource* resources, stream s);

}  // namespace platform::cuda
