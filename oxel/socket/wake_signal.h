#pragma once

#include <atomic>
#include <cstdint>

namespace oxel::socket::detail {

// Wakes a socket's worker thread when it is given work: the worker waits on
// its socket's handle and this signal together instead of sleeping a fixed
// step. Raising costs a system call only when the signal is not raised yet,
// so a burst of work queued while the worker runs wakes it once.
class wake_signal {
 public:
  wake_signal();
  ~wake_signal();
  wake_signal(const wake_signal&) = delete;
  wake_signal& operator=(const wake_signal&) = delete;

  // Called after the work is in place (queued under its own lock).
  void raise();
  // The worker: waits until the signal is raised, `handle` (unless negative)
  // is readable or has an error, or `timeout_us` passed. A raised signal is
  // lowered before this returns, so work queued later raises it again.
  void wait(int handle, std::int64_t timeout_us);

 private:
  int event_ = -1;
  std::atomic<bool> raised_{false};
};

}  // namespace oxel::socket::detail
