#pragma once

#include <functional>
#include <mutex>

#include "oxel/threading/thread.h"

namespace oxel::threading {

// A thread named "async" that runs one function once. Whoever starts it
// sets its running flag just before (start_task does both); the body clears
// the flag once the function returns. An empty function throws the standard
// bad-function-call, which the thread procedure logs: the flag then stays
// set. The destructor waits for the thread.
class async_task : public thread {
 public:
  explicit async_task(std::function<void()> function);
  ~async_task() override;

  // Sets the running flag, then starts the thread.
  void start_task();
  void set_running(bool running);
  bool is_running() const;

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  std::function<void()> function_;
  mutable std::recursive_mutex mutex_;
  bool running_ = false;
};

}  // namespace oxel::threading
