#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "oxel/threading/timer.h"
#include "oxel/timing/clock.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

using namespace std::chrono_literals;

// Records when each call started.
struct call_log {
  std::mutex mutex;
  std::vector<std::int64_t> starts;
  void record() {
    std::lock_guard lock(mutex);
    starts.push_back(timing::get_precise_time_ms());
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return starts.size();
  }
};

void wait_for_calls(call_log& calls, std::size_t n) {
  for (int i = 0; i < 1000 && calls.size() < n; ++i) std::this_thread::sleep_for(5ms);
}

TEST(timer, calls_are_a_period_apart_start_to_start) {
  call_log calls;
  timer t(100);
  t.set_callback([&] {
    calls.record();
    std::this_thread::sleep_for(30ms);
  });
  t.start_timer();
  wait_for_calls(calls, 4);
  t.stop_timer();
  ASSERT_GE(calls.starts.size(), 4u);
  for (std::size_t i = 1; i < calls.starts.size(); ++i)
    EXPECT_GE(calls.starts[i] - calls.starts[i - 1], 95) << "call " << i;
}

TEST(timer, overrunning_callback_is_called_again_at_once_without_catching_up) {
  call_log calls;
  timer t(20);
  t.set_callback([&] {
    calls.record();
    std::this_thread::sleep_for(60ms);
  });
  t.start_timer();
  wait_for_calls(calls, 4);
  t.stop_timer();
  ASSERT_GE(calls.starts.size(), 4u);
  for (std::size_t i = 1; i < calls.starts.size(); ++i) {
    const auto gap = calls.starts[i] - calls.starts[i - 1];
    EXPECT_GE(gap, 59);  // never two calls squeezed together to catch up
  }
}

TEST(timer, stop_during_first_wait_skips_callback_but_runs_post) {
  std::atomic<int> callbacks{0}, posts{0};
  timer t(10);
  t.set_callback([&] { ++callbacks; });
  t.set_post_function([&] { ++posts; });
  t.start_timer();
  t.stop_timer();
  EXPECT_FALSE(t.is_running());
  EXPECT_EQ(callbacks.load(), 0);
  EXPECT_EQ(posts.load(), 1);
}

TEST(timer, refusing_pre_function_stops_with_error_and_runs_post) {
  test::log_capture capture;
  std::atomic<int> callbacks{0}, posts{0};
  timer t(10);
  t.set_pre_function([] { return false; });
  t.set_callback([&] { ++callbacks; });
  t.set_post_function([&] { ++posts; });
  t.start_timer();
  for (int i = 0; i < 400 && t.is_running(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(t.is_running());
  EXPECT_EQ(callbacks.load(), 0);
  EXPECT_EQ(posts.load(), 1);
  EXPECT_EQ(capture.count(ERROR, "timer::execute : 'pre' function signaled error, timer will not execute"), 1);
}

TEST(timer, second_start_logs_one_error_and_keeps_one_thread) {
  test::log_capture capture;
  call_log calls;
  timer t(10);
  t.set_callback([&] { calls.record(); });
  t.start_timer();
  t.start_timer();
  EXPECT_EQ(capture.count(ERROR, "timer::start_timer() : thread already running, could not start timer."), 1);
  wait_for_calls(calls, 3);
  t.stop_timer();
  EXPECT_GE(calls.size(), 3u);
}

TEST(timer, function_pointer_wins_over_callback_and_timer_restarts) {
  static std::atomic<int> pointer_calls{0};
  std::atomic<int> callbacks{0};
  timer t(5);
  t.set_callback([&] { ++callbacks; });
  t.set_callback_function([] { ++pointer_calls; });
  for (int round = 0; round < 2; ++round) {
    t.start_timer();
    for (int i = 0; i < 400 && pointer_calls.load() < 2 * (round + 1); ++i)
      std::this_thread::sleep_for(5ms);
    t.stop_timer();
  }
  EXPECT_GE(pointer_calls.load(), 4);
  EXPECT_EQ(callbacks.load(), 0);
}

TEST(timer, throwing_callback_leaves_timer_idle) {
  test::log_capture capture;
  timer t(5);
  t.set_callback([] { throw std::runtime_error("boom"); });
  t.start_timer();
  for (int i = 0; i < 400 && t.is_running(); ++i) std::this_thread::sleep_for(5ms);
  t.stop_timer();  // must return
  t.join();        // the crash report is written as the thread ends
  EXPECT_FALSE(t.is_running());
  EXPECT_EQ(capture.count(ERROR, "boom exception in thread \"timer\""), 1);
}

}  // namespace
}  // namespace oxel
