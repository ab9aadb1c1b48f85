/*
 * Calls a callback periodically on a thread of its own. start_timer() marks the timer as running
 * and launches the base thread, whose run() goes through run_loop() and the post function, then
 * clears running_ and wakes stop_timer(). The flags are guarded by state_mutex_ and the callbacks
 * by callback_mutex_, which stays held while a callback runs.
 */
#include "oxel/threading/timer.h"

#include <chrono>
#include <thread>
#include <utility>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel {

timer::timer(int period_ms) : threading::thread("timer"), period_ms_(period_ms) {}

timer::~timer() {
  stop_timer();
  // stop_timer() returns as soon as running_ is cleared, when the thread may still have to notify
  // stopped_; the join keeps the members alive until it is through.
  join();
}

void timer::start_timer() {
  std::lock_guard lock(state_mutex_);
  if (running_) {
    singleton<log_manager>::get_instance()->add_message(
        "timer::start_timer() : thread already running, could not start timer.", ERROR, "");
    return;
  }
  running_ = true;
  stop_requested_ = false;
  // The state lock can stay held while start() waits for an earlier run: running_ was false, so
  // that run is done with state_mutex_.
  start(nullptr);
}

void timer::stop_timer() {
  {
    std::lock_guard lock(state_mutex_);
    stop_requested_ = true;
  }
  {
    // Passing through this mutex closes the gap between the loop's check of the stop flag and its
    // sleep, where a notification would be lost. The state lock is released first because the
    // waiting loop takes wake_mutex_ and then state_mutex_.
    std::lock_guard wake(wake_mutex_);
  }
  wake_.notify_all();
  std::unique_lock state(state_mutex_);
  stopped_.wait(state, [this] { return !running_; });
}

void timer::set_callback(std::function<void()> callback) {
  std::lock_guard lock(callback_mutex_);
  callback_ = std::move(callback);
}

void timer::set_pre_function(std::function<bool()> pre) {
  std::lock_guard lock(callback_mutex_);
  pre_ = std::move(pre);
}

void timer::set_post_function(std::function<void()> post) {
  std::lock_guard lock(callback_mutex_);
  post_ = std::move(post);
}

void timer::set_callback_function(void (*function)()) {
  std::lock_guard lock(callback_mutex_);
  callback_function_ = function;
}

void timer::set_period(int period_ms) { period_ms_.store(period_ms); }

int timer::get_period() const { return period_ms_.load(); }

bool timer::is_running() const {
  std::lock_guard lock(state_mutex_);
  return running_;
}

void timer::call_once() {
  // Held through the call, so a setter used from another thread returns only after the running
  // callback has ended. The plain function pointer wins over callback_, and on_timer() comes last.
  std::lock_guard lock(callback_mutex_);
  if (callback_function_) {
    callback_function_();
  } else if (callback_) {
    callback_();
  } else {
    on_timer();
  }
}

void timer::run(void*) {
  try {
    run_loop();
  } catch (...) {
    // A throwing callback must still leave the timer idle, or stop_timer waits forever.
    {
      std::lock_guard state(state_mutex_);
      running_ = false;
    }
    stopped_.notify_all();
    throw;
  }
  {
    std::lock_guard callbacks(callback_mutex_);
    // Also runs when the stop came during the start delay or pre_ returned false; an exception
    // from the loop skips it.
    if (post_) post_();
  }
  // Only now is the loop over for stop_timer: the post function has run.
  {
    std::lock_guard state(state_mutex_);
    running_ = false;
  }
  stopped_.notify_all();
}

void timer::set_time_source(time_source source) { time_ = std::move(source); }

bool timer::stop_is_requested() const {
  std::lock_guard state(state_mutex_);
  return stop_requested_;
}

std::uint32_t timer::now_ms() const { return time_.now_ms ? time_.now_ms() : timing::get_system_time_ms(); }

bool timer::wait_or_stop(std::int64_t ms) {
  if (time_.sleep) return time_.sleep(ms, [this] { return stop_is_requested(); });
  if (ms <= 0) {
    std::this_thread::yield();
    return stop_is_requested();
  }
  std::unique_lock wake(wake_mutex_);
  return wake_.wait_for(wake, std::chrono::milliseconds(ms), [this] { return stop_is_requested(); });
}

void timer::run_loop() {
  // An owner that stops the timer during the start delay need not sit it out.
  if (wait_or_stop(500)) return;
  {
    std::lock_guard state(state_mutex_);
    if (stop_requested_) return;
    std::lock_guard callbacks(callback_mutex_);
    // Both locks are held during pre_, so a stop or a setter from another thread waits until it
    // has answered.
    if (pre_ && !pre_()) {
      stop_requested_ = true;
      singleton<log_manager>::get_instance()->add_message(
          "timer::execute : 'pre' function signaled error, timer will not execute", ERROR, "");
      return;
    }
  }
  for (;;) {
    {
      std::lock_guard state(state_mutex_);
      if (stop_requested_) return;
    }
    const std::uint32_t t0 = now_ms();
    call_once();
    // The unsigned difference survives the 32-bit wrap: from 4294967290 to 4 it gives 10. A clock
    // that stepped back shows as negative and leads to a wait of 0.
    const std::int64_t elapsed = static_cast<std::int32_t>(now_ms() - t0);
    // Read after the callback, so a period set there already applies to this wait: with 40 ms and
    // 15 ms elapsed, 25 ms remain.
    const int period = get_period();
    // No catching up: an overrun is followed by the next call at once.
    wait_or_stop(elapsed > period || elapsed < 0 ? 0 : period - elapsed);
  }
}
}  // namespace oxel
