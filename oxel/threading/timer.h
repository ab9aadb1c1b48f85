#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "oxel/threading/thread.h"

namespace oxel {

// A thread that waits 500 ms, runs an optional pre function, then calls its
// callback every period, start to start, without catching up missed calls,
// and runs an optional post function when it stops.
class timer : public threading::thread {
 public:
  explicit timer(int period_ms);
  ~timer() override;

  // Starts the loop; a timer that is already running logs an ERROR and stays as it is.
  void start_timer();
  // Returns once the loop has ended. Never call it from the timer's own callback.
  void stop_timer();

  void set_callback(std::function<void()> callback);
  void set_pre_function(std::function<bool()> pre);
  void set_post_function(std::function<void()> post);
  void set_callback_function(void (*function)());
  void set_period(int period_ms);
  int get_period() const;
  bool is_running() const;

  // The loop's millisecond clock and its sleeps. A sleep of 0 yields; a
  // sleep returns early, true, once `stopped` answers true. Tests give their
  // own; empty members keep the system's. Set it before start_timer.
  struct time_source {
    std::function<std::uint32_t()> now_ms;
    std::function<bool(std::int64_t ms, const std::function<bool()>& stopped)> sleep;
  };
  void set_time_source(time_source source);

 protected:
  // Called each period when no callback is set.
  virtual void on_timer() {}
  void on_start() override {}
  void run(void* argument) override;

 private:
  void call_once();
  void run_loop();
  // Sleeps up to ms, waking early when a stop is requested; true when it was.
  bool wait_or_stop(std::int64_t ms);
  bool stop_is_requested() const;
  std::uint32_t now_ms() const;

  time_source time_;

  mutable std::recursive_mutex state_mutex_;
  std::recursive_mutex callback_mutex_;
  std::function<void()> callback_;
  std::function<bool()> pre_;
  std::function<void()> post_;
  void (*callback_function_)() = nullptr;
  // Read and set without the state lock, so that a callback may change it.
  std::atomic<int> period_ms_;
  bool running_ = false;
  bool stop_requested_ = true;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  // Told when the loop has ended (running_ false), so that a stop returns at once.
  std::condition_variable_any stopped_;
};

}  // namespace oxel
