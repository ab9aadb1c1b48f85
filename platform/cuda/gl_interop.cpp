/*
 * Lets compute code work on GL buffers through a copy in host memory. Registering stores the
 * buffer name and flags under a serial number; mapping reads the buffer into the copy, the mapped
 * pointer points into that copy, and unmapping writes it back and drops it. Register, map and
 * unmap need a current compute context, and their GL work also needs a current GL context. The
 * registry mutex covers handle lookup and changes to the map, not the transfers or the fields of a
 * resource.
 */
#include "platform/cuda/gl_interop.h"

#include <GL/glew.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/cuda/cuda_internal.h"
#include "platform/window/window.h"

namespace platform::cuda {
namespace {

struct resource_state {
  GLuint buffer = 0;
  unsigned flags = 0;
  bool mapped = false;
  // The bytes handed out while mapped; emptied on unmap and after a failed map.
  std::vector<std::uint8_t> copy;
};

struct resource_registry {
  std::mutex mutex;
  std::uintptr_t next_serial = 1;
  std::map<std::uintptr_t, std::shared_ptr<resource_state>> resources;
};

resource_registry& reg() {
  static resource_registry r;
  return r;
}

std::shared_ptr<resource_state> find(graphics_resource resource) {
  resource_registry& r = reg();
  std::lock_guard lock(r.mutex);
  const auto it = r.resources.find(reinterpret_cast<std::uintptr_t>(resource));
  return it == r.resources.end() ? nullptr : it->second;
}

// Binds the buffer to the copy-read target for a scope, then restores the old binding.
class copy_read_binding {
 public:
  explicit copy_read_binding(GLuint buffer) {
    GLint previous = 0;
    glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &previous);
    previous_ = static_cast<GLuint>(previous);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
  }
  ~copy_read_binding() { glBindBuffer(GL_COPY_READ_BUFFER, previous_); }
  copy_read_binding(const copy_read_binding&) = delete;
  copy_read_binding& operator=(const copy_read_binding&) = delete;

 private:
  GLuint previous_ = 0;
};

// glGetError hands back one recorded error per call, so older errors are drained before a transfer
// is judged by its own. The bound ends the loop even if an error is reported on every call.
void clear_gl_errors() {
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

bool gl_ready() { return platform::window::get_current_context() != nullptr; }

bool read_buffer(resource_state& state) {
  if (glIsBuffer(state.buffer) != GL_TRUE) return false;
  clear_gl_errors();
  copy_read_binding binding(state.buffer);
  GLint64 size = 0;
  glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
  if (glGetError() != GL_NO_ERROR || size < 0) return false;
  state.copy.assign(static_cast<std::size_t>(size), 0);
  // With write_discard the old contents are not fetched, and the kernel sees the zeros assigned
  // above.
  if (size > 0 && (state.flags & register_flags_write_discard) == 0)
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, state.copy.data());
  // The return value is computed before the binding object is destroyed, so it covers the transfer
  // but not the restoring of the old binding.
  return glGetError() == GL_NO_ERROR;
}

bool write_buffer(const resource_state& state) {
  // Nothing to send counts as success. This also covers a resource listed twice in one unmap call,
  // whose copy is already empty the second time.
  if ((state.flags & register_flags_read_only) != 0 || state.copy.empty()) return true;
  if (glIsBuffer(state.buffer) != GL_TRUE) return false;
  clear_gl_errors();
  copy_read_binding binding(state.buffer);
  GLint64 size = 0;
  glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
  // A buffer re-specified smaller while mapped takes only what still fits.
  const auto n = std::min<GLint64>(size, static_cast<GLint64>(state.copy.size()));
  if (n > 0) glBufferSubData(GL_COPY_READ_BUFFER, 0, n, state.copy.data());
  // A partial write is reported as failure: with a copy of 1024 bytes and a buffer now 256 bytes
  // long, 256 bytes are written and the result is false.
  return glGetError() == GL_NO_ERROR && n == static_cast<GLint64>(state.copy.size());
}

}  // namespace

result graphics_gl_register_buffer(graphics_resource& out, unsigned gl_buffer, unsigned flags) {
  if (!detail::has_current_context()) return result::invalid_context;
  if (flags > (register_flags_read_only | register_flags_write_discard)) return result::invalid_value;
  // The GL context test comes first because glIsBuffer needs one. A name from glGenBuffers that
  // was never bound is not a buffer yet and is refused.
  if (!gl_ready() || gl_buffer == 0 || glIsBuffer(gl_buffer) != GL_TRUE) return result::invalid_value;
  auto state = std::make_shared<resource_state>();
  state->buffer = gl_buffer;
  state->flags = flags;
  resource_registry& r = reg();
  std::lock_guard lock(r.mutex);
  const std::uintptr_t serial = r.next_serial++;
  r.resources[serial] = std::move(state);
  out = reinterpret_cast<graphics_resource>(serial);
  return result::success;
}

// Does no write-back: changes in a mapped copy reach the GL buffer only through
// graphics_unmap_resources.
result graphics_unregister_resource(graphics_resource resource) {
  resource_registry& r = reg();
  std::lock_guard lock(r.mutex);
  return r.resources.erase(reinterpret_cast<std::uintptr_t>(resource)) != 0 ? result::success
                                                                            : result::invalid_handle;
}

result graphics_map_resources(unsigned count, graphics_resource* resources, stream) {
  if (!detail::has_current_context()) return result::invalid_context;
  if (count == 0 || resources == nullptr) return result::invalid_value;
  std::vector<std::shared_ptr<resource_state>> states;
  // Every handle is checked before any buffer is read, so a bad or already mapped entry leaves the
  // whole list untouched.
  for (unsigned i = 0; i < count; ++i) {
    auto state = find(resources[i]);
    if (!state) return result::invalid_handle;
    if (state->mapped) return result::already_mapped;
    states.push_back(std::move(state));
  }
  if (!gl_ready()) return result::map_failed;
  for (auto& state : states) {
    if (!read_buffer(*state)) {
      // Mapping is all or nothing. Resetting the full list is correct because the first loop found
      // none of these resources mapped: if the third of three fails, the first two are unmapped
      // again.
      for (auto& done : states) {
        done->mapped = false;
        done->copy.clear();
      }
      return result::map_failed;
    }
    state->mapped = true;
  }
  return result::success;
}

result graphics_resource_get_mapped_pointer(device_ptr& out, std::size_t& size,
                                            graphics_resource resource) {
  const auto state = find(resource);
  if (!state) return result::invalid_handle;
  if (!state->mapped) return result::not_mapped;
  // The pointer stays valid until the resource is unmapped, when the copy is cleared. Size is in
  // bytes, as the copy holds single bytes.
  out = reinterpret_cast<device_ptr>(state->copy.data());
  size = state->copy.size();
  return result::success;
}

result graphics_unmap_resources(unsigned count, graphics_resource* resources, stream) {
  if (!detail::has_current_context()) return result::invalid_context;
  if (count == 0 || resources == nullptr) return result::invalid_value;
  std::vector<std::shared_ptr<resource_state>> states;
  for (unsigned i = 0; i < count; ++i) {
    auto state = find(resources[i]);
    if (!state) return result::invalid_handle;
    if (!state->mapped) return result::not_mapped;
    states.push_back(std::move(state));
  }
  const bool gl = gl_ready();
  bool written = gl;
  for (auto& state : states) {
    // One failed write does not stop the loop. Each resource still ends unmapped with its copy
    // dropped, even without a GL context, and the failure shows only in the result.
    if (gl && !write_buffer(*state)) written = false;
    state->mapped = false;
    state->copy.clear();
    // clear alone keeps the capacity; this asks for the memory back, which matters for large
    // buffers.
    state->copy.shrink_to_fit();
  }
  return written ? result::success : result::map_failed;
}

}  // namespace platform::cuda
