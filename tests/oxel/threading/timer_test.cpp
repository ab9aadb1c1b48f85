// The timer's loop on a fake clock: the sleeps it asks for are recorded and
// move the clock, so no test waits for a real period.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "oxel/threading/timer.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

// The first sleep is the start delay. Once `hold_at` sleeps were recorded
// the next one lasts until the timer is told to stop, so a test can stop it
// at a known point.
class fake_time {
 public:
  // The default limit is never reached, which suits timers that end by themselves.
  explicit fake_time(std::size_t hold_at = std::numeric_limits<std::size_t>::max()) : hold_at_(hold_at) {}

  // Both functions keep a pointer to this object, so it must outlive the timer thread that calls
  // them. The tests declare it before the timer, or join the timer before it goes out of scope.
  timer::time_source source() {
    return {[this] { return now(); },
            [this](std::int64_t ms, const std::function<bool()>& stopped) {
              bool hold = false;
              {
                std::lock_guard lock(mutex_);
                // Compared before the new sleep is added: with a limit of 4, sleeps one to four
                // return at once and the fifth holds. As that one is recorded too, holding() then
                // sees 5 > 4.
                hold = sleeps_.size() >= hold_at_;
                sleeps_.push_back(ms);
                now_ += static_cast<std::uint32_t>(ms);
              }
              // Waits with the mutex released, so that the test can still call holding() and
              // sleeps() in the meantime.
              if (hold) test::eventually(stopped);
              return stopped();
            }};
  }
  std::uint32_t now() {
    std::lock_guard lock(mutex_);
    return now_;
  }
  // A callback that takes this long.
  void spend(std::uint32_t ms) {
    std::lock_guard lock(mutex_);
    now_ += ms;
  }
  std::vector<std::int64_t> sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  bool holding() {
    std::lock_guard lock(mutex_);
    return sleeps_.size() > hold_at_;
  }

 private:
  std::mutex mutex_;
  std::uint32_t now_ = 70000;
  std::vector<std::int64_t> sleeps_;
  std::size_t hold_at_;
};

TEST(timer, sleeps_the_rest_of_each_period_and_none_after_an_overrun) {
  struct row {
    int period;
    std::uint32_t callback_ms;
    std::int64_t sleep;
  };
  // The expected sleep is the period less the callback's time, but never below zero: 10 - 4 gives
  // 6, and 10 - 25 gives 0. The 15 ms overrun is not taken off later sleeps either.
  for (const row& r : {row{10, 4, 6}, row{10, 25, 0}, row{10, 10, 0}, row{100, 30, 70}}) {
    SCOPED_TRACE(testing::Message() << r.period << " ms period, " << r.callback_ms << " ms callback");
    // Four sleeps pass, the start delay and three between calls, and the fifth holds. The callback
    // has then run exactly four times, so the count does not depend on how fast the test thread
    // stops the timer.
    fake_time time(4);
    std::atomic<int> calls{0};
    timer t(r.period);
    t.set_time_source(time.source());
    t.set_callback([&] {
      ++calls;
      time.spend(r.callback_ms);
    });
    t.start_timer();
    ASSERT_TRUE(test::eventually([&] { return time.holding(); }));
    t.stop_timer();
    EXPECT_EQ(time.sleeps(), (std::vector<std::int64_t>{500, r.sleep, r.sleep, r.sleep, r.sleep}));
    EXPECT_EQ(calls.load(), 4) << "one call per period, none to catch up";
  }
}

TEST(timer, refusing_pre_function_skips_the_periods_runs_post_and_ends) {
  test::log_capture capture;
  fake_time time;
  std::atomic<int> callbacks{0}, posts{0}, pres{0};
  timer t(10);
  t.set_time_source(time.source());
  t.set_pre_function([&] {
    ++pres;
    return false;
  });
  t.set_callback([&] { ++callbacks; });
  t.set_post_function([&] { ++posts; });
  t.start_timer();
  // Nobody calls stop_timer() here: the refusal alone has to end the timer.
  ASSERT_TRUE(test::eventually([&] { return !t.is_running(); }));
  t.join();
  EXPECT_EQ(pres.load(), 1);
  EXPECT_EQ(callbacks.load(), 0);
  EXPECT_EQ(posts.load(), 1);
  EXPECT_EQ(time.sleeps(), std::vector<std::int64_t>{500}) << "only the start delay";
  EXPECT_EQ(capture.count(ERROR, "timer::execute : 'pre' function signaled error, timer will not execute"), 1);
}

TEST(timer, stop_during_the_start_delay_runs_only_post) {
  // With a limit of 0 the very first sleep, the start delay, already holds. The stop therefore
  // arrives before the pre function's turn.
  fake_time time(0);
  std::atomic<int> callbacks{0}, posts{0}, pres{0};
  timer t(10);
  t.set_time_source(time.source());
  t.set_pre_function([&] {
    ++pres;
    return true;
  });
  t.set_callback([&] { ++callbacks; });
  t.set_post_function([&] { ++posts; });
  t.start_timer();
  ASSERT_TRUE(test::eventually([&] { return time.holding(); }));
  t.stop_timer();
  EXPECT_FALSE(t.is_running());
  EXPECT_EQ(pres.load(), 0);
  EXPECT_EQ(callbacks.load(), 0);
  // Read without a join, so stop_timer() may return only after the post function has run.
  EXPECT_EQ(posts.load(), 1);
}

// Counts the periodic hook, for a timer with no callback.
class hooked_timer : public timer {
 public:
  hooked_timer() : timer(10) {}
  // The timer has to stop while this class is still whole: once its destructor is done, hooks is
  // gone and on_timer() no longer resolves to the override.
  ~hooked_timer() override { stop_timer(); }
  std::atomic<int> hooks{0};

 protected:
  void on_timer() override { ++hooks; }
};

TEST(timer, what_each_period_calls) {
  {
    SCOPED_TRACE("no callback: the hook");
    fake_time time(3);
    hooked_timer t;
    t.set_time_source(time.source());
    t.start_timer();
    ASSERT_TRUE(test::eventually([&] { return time.holding(); }));
    t.stop_timer();
    EXPECT_EQ(t.hooks.load(), 3);
  }
  {
    SCOPED_TRACE("a function pointer wins over the callback, also after a restart");
    // Static so that the lambda below can use it without a capture; only a lambda that captures
    // nothing converts to a function pointer.
    static std::atomic<int> pointer_calls{0};
    pointer_calls = 0;
    std::atomic<int> callbacks{0};
    timer t(10);
    t.set_callback([&] { ++callbacks; });
    t.set_callback_function([] { ++pointer_calls; });
    for (int round = 1; round <= 2; ++round) {
      // Each round has a fresh clock that holds after two sleeps, so each round makes two calls
      // and the running total is 2, then 4.
      fake_time time(2);
      t.set_time_source(time.source());
      t.start_timer();
      ASSERT_TRUE(test::eventually([&] { return time.holding(); }));
      t.stop_timer();
      // The clock dies at the end of this round while the timer lives on, so its thread must be
      // finished with the clock first.
      t.join();
      EXPECT_EQ(pointer_calls.load(), 2 * round);
    }
    EXPECT_EQ(callbacks.load(), 0);
  }
}

TEST(timer, second_start_logs_one_error_and_keeps_one_thread) {
  test::log_capture capture;
  fake_time time(3);
  std::atomic<int> calls{0};
  timer t(10);
  t.set_time_source(time.source());
  t.set_callback([&] { ++calls; });
  t.start_timer();
  // Refused with an error while the first thread carries on. A second loop on the same clock would
  // disturb the count of three calls checked below.
  t.start_timer();
  EXPECT_EQ(capture.count(ERROR, "timer::start_timer() : thread already running, could not start timer."), 1);
  ASSERT_TRUE(test::eventually([&] { return time.holding(); }));
  t.stop_timer();
  EXPECT_EQ(calls.load(), 3);
}

TEST(timer, throwing_callback_leaves_timer_idle) {
  test::log_capture capture;
  // This clock never holds, so the exception is the only thing that can end the loop.
  fake_time time;
  timer t(5);
  t.set_time_source(time.source());
  t.set_callback([] { throw std::runtime_error("boom"); });
  t.start_timer();
  ASSERT_TRUE(test::eventually([&] { return !t.is_running(); }));
  t.stop_timer();  // must return
  t.join();        // the crash report is written as the thread ends
  EXPECT_EQ(capture.count(ERROR, "boom exception in thread \"timer\""), 1);
}

TEST(timer, the_system_clock_runs_a_real_timer_to_its_stop) {
  // The real sleeps: a stop wakes the start delay at once.
  std::atomic<int> posts{0};
  timer t(10);
  t.set_post_function([&] { ++posts; });
  // Stopped right after the start, yet the post function still has to run once.
  t.start_timer();
  t.stop_timer();
  EXPECT_EQ(posts.load(), 1);
  EXPECT_FALSE(t.is_running());
}

}  // namespace
}  // namespace oxel
