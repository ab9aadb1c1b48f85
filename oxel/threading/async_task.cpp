#include "oxel/threading/async_task.h"

#include <utility>

namespace oxel::threading {

async_task::async_task(std::function<void()> function) : thread("async"), function_(std::move(function)) {}

async_task::~async_task() { wait_until_finished(); }

void async_task::start_task() {
  set_running(true);
  start(nullptr);
}

void async_task::set_running(bool running) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  running_ = running;
}

bool async_task::is_running() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return running_;
}

void async_task::run(void* /*argument*/) {
  // An empty function throws here, before the flag is cleared.
  function_();
  set_running(false);
}

}  // namespace oxel::threading
