#pragma once

#include "platform/cuda/result.h"

// Compute contexts and the decoder context locks. A context is current on a
// thread through that thread's own stack of contexts, as with the driver: it is
// created current on the creating thread, and users push and pop it around
// their work. A context lock is a mutex tied to one context: taking it makes
// the context current on the taking thread until it is given back.
namespace platform::cuda {

struct context_object;
using context = context_object*;  // null: none
struct context_lock_object;
using context_lock = context_lock_object*;  // null: none

// Context creation flag: the host waits for work by blocking, not spinning.
inline constexpr unsigned ctx_sched_blocking_sync = 4;

// Creates a context bound to GL for the device and pushes it on the calling
// thread; not_initialized before a successful init.
result gl_ctx_create(context& out, unsigned flags, int device);
// Destroys the context; it is popped when it is current on the calling thread.
result ctx_destroy(context ctx);
result ctx_push_current(context ctx);
// Pops the calling thread's current context into `out` (when not null).
result ctx_pop_current(context* out);
// The calling thread's current context, null when none or when it was destroyed.
context ctx_get_current();

result ctx_lock_create(context_lock& out, context ctx);
result ctx_lock_destroy(context_lock lock);
// Waits for the lock and makes its context current on the calling thread. A
// thread that holds the lock may take it again; flags must be 0.
result ctx_lock(context_lock lock, unsigned flags);
// Gives the lock back; invalid_value when the calling thread does not hold it.
result ctx_unlock(context_lock lock, unsigned flags);

// Holds a context lock for a scope; `ok` tells whether it was taken.
class scoped_ctx_lock {
 public:
  explicit scoped_ctx_lock(context_lock lock) : lock_(lock), ok_(ctx_lock(lock, 0) == result::success) {}
  ~scoped_ctx_lock() {
    if (ok_) ctx_unlock(lock_, 0);
  }
  scoped_ctx_lock(const scoped_ctx_lock&) = delete;
  scoped_ctx_lock& operator=(const scoped_ctx_lock&) = delete;
  bool ok() const { return ok_; }

 private:
  context_lock lock_;
  bool ok_;
};

}  // namespace platform::cuda
