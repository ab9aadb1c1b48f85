/*
 * Keeps contexts and context locks under serial numbers in one mutex-guarded registry, and tracks
 * which context is current in a stack per thread. Creating, pushing or locking puts a handle on
 * the calling thread's stack; popping or unlocking takes it off, and destroying does so when it is
 * on top. A stack may still hold handles of contexts destroyed since, so ctx_get_current checks
 * the registry before it reports one. Context creation needs the device layer initialised, and a
 * lock needs a live context both when it is created and when it is taken.
 */
#include "platform/cuda/context.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/cuda/cuda_internal.h"

namespace platform::cuda {
namespace {

// Handles are serial numbers that are never reused, so a stale handle is
// recognised as such instead of naming a newer object.
template <typename Handle>
Handle to_handle(std::uintptr_t serial) {
  return reinterpret_cast<Handle>(serial);
}
template <typename Handle>
std::uintptr_t to_serial(Handle h) {
  return reinterpret_cast<std::uintptr_t>(h);
}

struct context_state {
  int device = 0;
  unsigned flags = 0;
};

struct lock_state {
  std::recursive_mutex mutex;
  context ctx = nullptr;
  // The holding thread (written only by it); `depth` is read and written by it only.
  std::atomic<std::thread::id> owner{};
  int depth = 0;
};

struct registry {
  std::mutex mutex;
  // Starts at 1 so that no object gets 0, the serial of a null handle. Contexts and locks draw
  // from this one counter: a first context gets 1, a lock made next gets 2.
  std::uintptr_t next_serial = 1;
  std::map<std::uintptr_t, context_state> contexts;
  // Shared ownership keeps the mutex alive for a thread that found the lock just before its entry
  // was erased.
  std::map<std::uintptr_t, std::shared_ptr<lock_state>> locks;
};

registry& reg() {
  static registry r;
  return r;
}

std::vector<context>& thread_stack() {
  thread_local std::vector<context> stack;
  return stack;
}

bool is_live(context ctx) {
  registry& r = reg();
  std::lock_guard lock(r.mutex);
  return ctx != nullptr && r.contexts.count(to_serial(ctx)) != 0;
}

std::shared_ptr<lock_state> find_lock(context_lock lock) {
  registry& r = reg();
  std::lock_guard guard(r.mutex);
  const auto it = r.locks.find(to_serial(lock));
  return it == r.locks.end() ? nullptr : it->second;
}

}  // namespace

result gl_ctx_create(context& out, unsigned flags, int device) {
  if (!detail::is_initialized()) return result::not_initialized;
  if (!detail::is_device(device)) return result::invalid_device;
  context ctx;
  {
    registry& r = reg();
    std::lock_guard lock(r.mutex);
    const std::uintptr_t serial = r.next_serial++;
    r.contexts[serial] = context_state{device, flags};
    ctx = to_handle<context>(serial);
  }
  thread_stack().push_back(ctx);
  out = ctx;
  return result::success;
}

result ctx_destroy(context ctx) {
  {
    registry& r = reg();
    std::lock_guard lock(r.mutex);
    if (ctx == nullptr || r.contexts.erase(to_serial(ctx)) == 0) return result::invalid_context;
  }
  auto& stack = thread_stack();
  // Only the top entry of the calling thread goes. Deeper entries and other threads' stacks keep
  // the dead handle, which ctx_get_current reports as null once it is on top.
  if (!stack.empty() && stack.back() == ctx) stack.pop_back();
  return result::success;
}

result ctx_push_current(context ctx) {
  if (!is_live(ctx)) return result::invalid_context;
  thread_stack().push_back(ctx);
  return result::success;
}

result ctx_pop_current(context* out) {
  auto& stack = thread_stack();
  if (stack.empty()) return result::invalid_context;
  const context top = stack.back();
  stack.pop_back();
  if (out != nullptr) *out = top;
  return result::success;
}

context ctx_get_current() {
  const auto& stack = thread_stack();
  if (stack.empty() || !is_live(stack.back())) return nullptr;
  return stack.back();
}

result ctx_lock_create(context_lock& out, context ctx) {
  registry& r = reg();
  std::lock_guard lock(r.mutex);
  if (ctx == nullptr || r.contexts.count(to_serial(ctx)) == 0) return result::invalid_context;
  auto state = std::make_shared<lock_state>();
  state->ctx = ctx;
  const std::uintptr_t serial = r.next_serial++;
  r.locks[serial] = std::move(state);
  out = to_handle<context_lock>(serial);
  return result::success;
}

result ctx_lock_destroy(context_lock lock) {
  registry& r = reg();
  std::lock_guard guard(r.mutex);
  const auto it = r.locks.find(to_serial(lock));
  if (it == r.locks.end()) return result::invalid_handle;
  // A held lock cannot go: its holder still has to give it back.
  if (it->second->owner.load() != std::thread::id()) return result::invalid_value;
  r.locks.erase(it);
  return result::success;
}

result ctx_lock(context_lock lock, unsigned flags) {
  if (flags != 0) return result::invalid_value;
  const std::shared_ptr<lock_state> state = find_lock(lock);
  if (!state) return result::invalid_handle;
  // The registry mutex is not held during this wait; the holder needs it in ctx_unlock to find the
  // lock and give it back.
  state->mutex.lock();
  // The context may have been destroyed during the wait, so it is checked only after the mutex is
  // taken.
  if (!is_live(state->ctx)) {
    state->mutex.unlock();
    return result::invalid_context;
  }
  state->owner = std::this_thread::get_id();
  ++state->depth;
  thread_stack().push_back(state->ctx);
  return result::success;
}

result ctx_unlock(context_lock lock, unsigned flags) {
  if (flags != 0) return result::invalid_value;
  const std::shared_ptr<lock_state> state = find_lock(lock);
  if (!state) return result::invalid_handle;
  if (state->owner.load() != std::this_thread::get_id()) return result::invalid_value;
  auto& stack = thread_stack();
  if (!stack.empty() && stack.back() == state->ctx) stack.pop_back();
  // After two ctx_lock calls depth is 2: the first unlock leaves 1 and the owner in place, the
  // second reaches 0 and clears it. Clearing comes before the mutex is released, or it could
  // overwrite the id the next holder stores.
  if (--state->depth == 0) state->owner = std::thread::id();
  state->mutex.unlock();
  return result::success;
}

namespace detail {
bool has_current_context() { return ctx_get_current() != nullptr; }
bool is_live_context(context ctx) { return is_live(ctx); }
}  // namespace detail

}  // namespace platform::cuda
