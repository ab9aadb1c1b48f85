/*
 * Puts a result-code interface over a standard mutex and condition variable: a std::system_error
 * from lock or wait is logged and returned as a number, and a wait borrows the mutex taken by
 * prores_mutex_lock and leaves it held for prores_mutex_unlock.
 */
#include "prores/prores_sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "oxel/log_stream.h"

namespace {

long current_thread_id() { return static_cast<long>(::syscall(SYS_gettid)); }

int report_failure(const std::system_error& error) {
  oxel::log_error.begin_message("prores") << "ProRes decoder thread call failed: "
                                          << std::strerror(error.code().value()) << oxel::log_end;
  return prores_sync_failed;
}

int no_object() {
  errno = ENOMEM;
  return prores_sync_no_object;
}

}  // namespace

int prores_mutex_init(prores_mutex* m) { return m ? prores_sync_ok : no_object(); }

int prores_mutex_lock(prores_mutex* m) {
  if (!m) return no_object();
  // Stored before the lock is taken, so contending threads may write at once, which is why the
  // field is atomic.
  m->last_locker.store(current_thread_id(), std::memory_order_relaxed);
  try {
    m->mutex.lock();
  } catch (const std::system_error& error) {
    return report_failure(error);
  }
  return prores_sync_ok;
}

int prores_mutex_unlock(prores_mutex* m) {
  if (!m) return no_object();
  m->mutex.unlock();
  return prores_sync_ok;
}

int prores_mutex_destroy(prores_mutex* m) { return m ? prores_sync_ok : no_object(); }

int prores_condition_init(prores_condition* c) { return c ? prores_sync_ok : prores_sync_failed; }

int prores_condition_wait(prores_condition* c, prores_mutex* m) {
  if (!c || !m) return prores_sync_failed;
  // Adopts the lock the caller already holds; locking a std::mutex again from the same thread
  // would be undefined.
  std::unique_lock<std::mutex> lock(m->mutex, std::adopt_lock);
  try {
    // No predicate is given, so a spurious wake-up also returns 0 and callers must recheck their
    // state in a loop.
    c->condition.wait(lock);
  } catch (const std::system_error& error) {
    lock.release();
    oxel::log_error.begin_message("prores")
        << "Thread cond_wait: current tid=" << current_thread_id()
        << "  mutex owner's tid=" << m->last_locker.load(std::memory_order_relaxed) << oxel::log_end;
    return report_failure(error);
  }
  // Gives up ownership without unlocking; otherwise the destructor would unlock the mutex the
  // caller still counts on holding.
  lock.release();
  return prores_sync_ok;
}

int prores_condition_signal(prores_condition* c) {
  if (!c) return prores_sync_failed;
  c->condition.notify_one();
  return prores_sync_ok;
}

int prores_condition_broadcast(prores_condition* c) {
  if (c) c->condition.notify_all();
  return prores_sync_ok;
}

int prores_condition_destroy(prores_condition*) { return prores_sync_ok; }
