/*
 * Simulates a GPU transfer library in process, with real GL uploads for the copies. Almost every
 * call locks the one shared state, passes through `enter`, which logs it and applies any armed
 * failure, and then checks its handles. For a copy to succeed, the library must be present, the GL
 * context initialised before the texture is registered, and the source buffer created and bound.
 * The simulation functions switch the library on or off, arm failures and read the call log.
 */
#include "platform/gpu_direct/gpu_direct.h"

#include <GL/glew.h>

#include <map>
#include <mutex>
#include <set>

namespace platform::gpu_direct {

namespace {

// The simulated library: handles stand for textures, system-memory buffers
// and semaphores; a copy goes through GL into the texture.
struct library {
  std::mutex mutex;
  bool present = false;
  bool context = false;
  // One counter serves textures, buffers and semaphores, so a handle of one kind is never mistaken
  // for another. 0 is never given out.
  std::uint64_t next_handle = 1;
  std::map<std::uint64_t, std::uint32_t> gpu_textures;
  std::map<std::uint64_t, system_memory_desc> buffers;
  std::set<std::uint64_t> bound;
  std::set<std::uint64_t> syncs;
  std::vector<std::string> calls;
  std::set<std::string> failing;
};

library& state() {
  // Never destroyed: devices torn down at exit still hand their handles back.
  static library* simulated = new library;
  return *simulated;
}

// Records the call; false when the library is absent or the call was told to fail.
bool enter(library& s, const char* call) {
  // Calls made while the library is absent are not logged and leave armed failures in place.
  if (!s.present) return false;
  s.calls.emplace_back(call);
  // Erasing the name uses the failure up, so the following call of that name goes through. Arming
  // a name twice before it is called still fails it once.
  return s.failing.erase(call) == 0;
}

}  // namespace

bool is_library_present() {
  std::lock_guard lock(state().mutex);
  return state().present;
}

bool init_gl_context() {
  library& s = state();
  std::lock_guard lock(s.mutex);
  if (!enter(s, "init_gl_context")) return false;
  s.context = true;
  return true;
}

bool get_required_constants(required_constants& out) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  if (!enter(s, "get_required_constants")) return false;
  out = required_constants{4096, 64, 16, 4, 0, 4};
  return true;
}

void close_gl_context() {
  library& s = state();
  std::lock_guard lock(s.mutex);
  if (enter(s, "close_gl_context")) s.context = false;
}

bool create_gpu_texture(std::uint32_t texture, std::uint64_t& handle) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  // `enter` is evaluated first, so the call is logged, and an armed failure spent, even when no
  // context was initialised.
  if (!enter(s, "create_gpu_texture") || !s.context) return false;
  handle = s.next_handle++;
  s.gpu_textures[handle] = texture;
  return true;
}

// Drops the handle only; the GL texture stays with its owner. An unknown handle, or one already
// freed, gives false.
bool free_buffer(std::uint64_t handle) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "free_buffer") && s.gpu_textures.erase(handle) != 0;
}

// The semaphore is checked for null but neither stored nor read; the handle stands for the import
// alone.
bool import_sync_object(volatile std::uint32_t* semaphore, std::uint64_t& handle) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  if (!enter(s, "import_sync_object") || semaphore == nullptr) return false;
  handle = s.next_handle++;
  s.syncs.insert(handle);
  return true;
}

bool free_sync_object(std::uint64_t handle) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "free_sync_object") && s.syncs.erase(handle) != 0;
}

bool create_buffer(const system_memory_desc& desc, std::uint64_t& handle) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  if (!enter(s, "create_buffer") || desc.address == nullptr) return false;
  handle = s.next_handle++;
  // The descriptor is copied, the memory it points at is not. That memory must stay valid for as
  // long as copies read from this buffer.
  s.buffers[handle] = desc;
  return true;
}

bool destroy_buffer(std::uint64_t handle) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "destroy_buffer") && s.buffers.erase(handle) != 0;
}

bool bind_to_gl_context(std::uint64_t handle) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  if (!enter(s, "bind_to_gl_context") || s.buffers.count(handle) == 0) return false;
  // Binding twice leaves one entry, so a single unbind undoes both.
  s.bound.insert(handle);
  return true;
}

bool unbind_from_gl_context(std::uint64_t handle) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "unbind_from_gl_context") && s.bound.erase(handle) != 0;
}

// Keeps no state of its own: the answer depends on the library's presence and on an armed failure.
bool begin() {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "begin");
}

bool end() {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "end");
}

// Waits for nothing, since copies are finished before they return; this and the three calls after
// it just check that the texture handle is known.
bool map_buffer_wait(std::uint64_t gpu_buffer) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "map_buffer_wait") && s.gpu_textures.count(gpu_buffer) != 0;
}

bool map_buffer_end(std::uint64_t gpu_buffer) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "map_buffer_end") && s.gpu_textures.count(gpu_buffer) != 0;
}

bool map_buffer_wait_api(std::uint64_t gpu_buffer) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "map_buffer_wait_api") && s.gpu_textures.count(gpu_buffer) != 0;
}

bool map_buffer_end_api(std::uint64_t gpu_buffer) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  return enter(s, "map_buffer_end_api") && s.gpu_textures.count(gpu_buffer) != 0;
}

// Uploads a band of lines from a bound buffer to the same lines of the texture. The unnamed
// arguments have no effect. The calling thread needs a current GL context in which the texture
// name is valid.
bool memcpy_lined(std::uint64_t source, std::uint64_t, std::uint32_t, std::uint64_t, std::uint64_t destination,
                  std::uint64_t, std::uint32_t, std::uint32_t start_line, std::uint32_t lines) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  if (!enter(s, "memcpy_lined")) return false;
  const auto buffer = s.buffers.find(source);
  const auto texture = s.gpu_textures.find(destination);
  if (buffer == s.buffers.end() || texture == s.gpu_textures.end() || s.bound.count(source) == 0) return false;
  const system_memory_desc& desc = buffer->second;
  if (start_line + lines > desc.height) return false;
  // The texture (of any target) holds the texels as BGRA words, as the
  // capture card writes them; the copy is done before the call returns, as
  // another context may use the texture next.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(desc.stride / 4));
  glTextureSubImage2D(texture->second, 0, 0, static_cast<GLint>(start_line), static_cast<GLsizei>(desc.width),
                      static_cast<GLsizei>(lines), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      static_cast<const std::uint8_t*>(desc.address) +
                          static_cast<std::size_t>(start_line) * desc.stride);
  // Back to GL's default, where rows are as long as the upload is wide; otherwise later uploads in
  // this context would use this stride.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glFinish();
  return glGetError() == GL_NO_ERROR;
}

namespace simulation {

// Switching off forgets all handles and armed failures but keeps the call log and the handle
// counter, so old handles stay unknown after switching on again.
void set_present(bool present) {
  library& s = state();
  std::lock_guard lock(s.mutex);
  s.present = present;
  if (!present) {
    s.context = false;
    s.gpu_textures.clear();
    s.buffers.clear();
    s.bound.clear();
    s.syncs.clear();
    s.failing.clear();
  }
}

// Returns a copy, which the caller can read without the lock while further calls are logged.
std::vector<std::string> calls() {
  std::lock_guard lock(state().mutex);
  return state().calls;
}

void clear_calls() {
  std::lock_guard lock(state().mutex);
  state().calls.clear();
}

// The name must match the text the function passes to `enter`, such as "begin"; any other stays
// armed without effect.
void fail_next(const std::string& call) {
  std::lock_guard lock(state().mutex);
  state().failing.insert(call);
}

}  // namespace simulation

}  // namespace platform::gpu_direct
