/*
 * Runs a scan function on a worker thread and keeps its list until the owner collects it. The
 * mutex guards the running flag, the function and the results, and is not held during the scan
 * itself.
 */
#include "oxel/io/io_device_finder.h"


#include <chrono>

#include "oxel/assert.h"

namespace oxel::io {

io_device_finder::~io_device_finder() {
  // The lock is released between looks because run needs it to clear the flag.
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!running_) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (thread_.joinable()) thread_.join();
}

void io_device_finder::set_finder_func(finder_func func) {
  std::lock_guard lock(mutex_);
  if (!OXEL_ASSERT(!((bool)device_finder_func_), "Device finder func already exist.")) return;
  device_finder_func_ = std::move(func);
}

void io_device_finder::start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  // The previous scan's thread has finished its body: only its end is left to wait for.
  if (thread_.joinable()) thread_.join();
  results_.clear();
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

void io_device_finder::run() {
  finder_func func;
  {
    std::lock_guard lock(mutex_);
    // Working on a copy lets the scan go without the lock, so is_running can answer meanwhile.
    func = device_finder_func_;
  }
  std::vector<io_device_info> found;
  if (func) func(found);
  std::lock_guard lock(mutex_);
  results_ = std::move(found);
  running_ = false;
}

bool io_device_finder::is_running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::vector<io_device_info> io_device_finder::take_results() const {
  std::lock_guard lock(mutex_);
  if (running_) return {};
  return results_;
}

}  // namespace oxel::io
