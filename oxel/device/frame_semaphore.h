#pragma once

#include <condition_variable>
#include <mutex>

namespace oxel::device {

// A counting semaphore whose count saturates at its maximum: a burst of
// announcements beyond it wakes the waiter no more often.
class frame_semaphore {
 public:
  explicit frame_semaphore(int maximum) : maximum_(maximum) {}

  void release() {
    {
      const std::lock_guard lock(mutex_);
      if (count_ < maximum_) ++count_;
    }
    wake_.notify_one();
  }
  // Waits without time limit for a release.
  void acquire() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return count_ > 0; });
    --count_;
  }
  int count() const {
    const std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  const int maximum_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  int count_ = 0;
};

}  // namespace oxel::device
