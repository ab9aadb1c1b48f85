#pragma once
// The pool's mutex and condition, thin wrappers over the standard ones with
// the result codes the pool's callers expect: 0 success, 12 no object given,
// 22 a failed system call (reported in the log).

#include <atomic>
#include <condition_variable>
#include <mutex>

struct prores_mutex {
  std::mutex mutex;
  std::atomic<long> last_locker{0};  // thread that last asked for the lock, for diagnostics
};

struct prores_condition {
  std::condition_variable condition;
};

inline constexpr int prores_sync_ok = 0;
inline constexpr int prores_sync_no_object = 12;
inline constexpr int prores_sync_failed = 22;

int prores_mutex_init(prores_mutex* m);
int prores_mutex_lock(prores_mutex* m);
int prores_mutex_unlock(prores_mutex* m);
int prores_mutex_destroy(prores_mutex* m);

int prores_condition_init(prores_condition* c);
// Releases `m` (held by the caller) and sleeps until woken; holds `m` again on return.
int prores_condition_wait(prores_condition* c, prores_mutex* m);
int prores_condition_signal(prores_condition* c);
int prores_condition_broadcast(prores_condition* c);
int prores_condition_destroy(prores_condition* c);
