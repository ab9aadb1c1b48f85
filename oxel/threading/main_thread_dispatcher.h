#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace oxel::threading {

// The one way worker threads hand work to the main thread: posted functions
// run at the main thread's next execute(), in posting order.
class main_thread_dispatcher {
 public:
  using function = std::function<void()>;

  // The one dispatcher; its owner is the first caller until set_owner.
  static main_thread_dispatcher& get_instance();

  // The thread that counts as the main thread.
  void set_owner(std::uint32_t thread_id);
  std::uint32_t get_owner() const;

  // Runs `f` now on the owner thread; queues it from any other thread.
  void post(function f);
  // Like post, but blocks a worker until the main thread has run `f`; when
  // `f` throws there, the worker gets a std::runtime_error.
  void invoke_and_wait(const function& f);
  // Called once per step on the main thread: runs everything queued so far.
  void execute();

 private:
  main_thread_dispatcher();

  mutable std::recursive_mutex mutex_;
  std::list<function> queue_;
  std::uint32_t owner_;
};

}  // namespace oxel::threading
