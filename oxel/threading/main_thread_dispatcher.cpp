/*
 * Hands functions from worker threads to the one thread recorded as owner. A call made on the
 * owner thread runs at once; from another thread the function is queued under the mutex until
 * execute() drains the queue. The blocking variant builds on the same queue: it posts a wrapper
 * and sleeps on a semaphore which that wrapper releases.
 */
#include "oxel/threading/main_thread_dispatcher.h"

#include <semaphore>
#include <stdexcept>

#include "oxel/threading/thread_id.h"

namespace oxel::threading {

main_thread_dispatcher::main_thread_dispatcher() : owner_(get_current_thread_id()) {}

main_thread_dispatcher& main_thread_dispatcher::get_instance() {
  static main_thread_dispatcher instance;
  return instance;
}

void main_thread_dispatcher::set_owner(std::uint32_t thread_id) {
  std::lock_guard lock(mutex_);
  owner_ = thread_id;
}

std::uint32_t main_thread_dispatcher::get_owner() const {
  std::lock_guard lock(mutex_);
  return owner_;
}

void main_thread_dispatcher::post(function f) {
  if (get_owner() == get_current_thread_id()) {
    f();  // an empty function throws std::bad_function_call, as documented
    return;
  }
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(f));
}

void main_thread_dispatcher::invoke_and_wait(const function& f) {
  if (get_owner() == get_current_thread_id()) {
    f();
    return;
  }
  std::counting_semaphore<1024> done(0);
  bool threw = false;
  // Capturing locals by reference works because this frame stays alive until done.acquire()
  // returns.
  post([&f, &done, &threw] {
    try {
      f();
    } catch (...) {
      // The main thread's step reports the exception; the worker must not wait forever.
      threw = true;
      done.release();
      throw;
    }
    done.release();
  });
  done.acquire();
  if (threw) {
    throw std::runtime_error(
        "main_thread_dispatcher::invoke_and_wait : the function threw on the main thread");
  }
}

void main_thread_dispatcher::execute() {
  std::list<function> taken;
  {
    std::lock_guard lock(mutex_);
    // The swap empties the queue under the lock and the functions then run without it, so workers
    // can keep posting; what they add meanwhile waits for the next execute().
    taken.swap(queue_);
  }
  for (function& f : taken) f();
}

}  // namespace oxel::threading
