/*
 * Sends real signals to the test process and checks that they arrive as console events on a
 * separate thread, that removing the handler puts the old signal action back, and that an event
 * the handler declines ends the process as usual.
 */
#include "platform/os/console_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace os = platform::os;

namespace {

// Written on the handler's thread and read on the test's, so the mutex guards both seen and
// handler_thread. Nothing clears seen; counts run from the start of the process.
std::mutex seen_mutex;
std::condition_variable seen_changed;
std::vector<os::console_event> seen;
std::thread::id handler_thread;

bool record_and_handle(os::console_event event) {
  std::lock_guard lock(seen_mutex);
  seen.push_back(event);
  handler_thread = std::this_thread::get_id();
  seen_changed.notify_all();
  return true;
}

bool leave_to_system(os::console_event) { return false; }

// Waits (at most five seconds) until `count` events were handled.
bool wait_for_events(std::size_t count) {
  // The predicate is tested before sleeping, so an event recorded earlier is not missed.
  std::unique_lock lock(seen_mutex);
  return seen_changed.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() >= count; });
}

}  // namespace

TEST(console_control, handled_signals_reach_the_handler_on_its_own_thread) {
  ASSERT_TRUE(os::install_console_control_handler(record_and_handle));
  // Each signal is awaited before the next is sent; signals pending together could arrive in
  // another order.
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  ASSERT_TRUE(wait_for_events(1));
  ASSERT_EQ(kill(getpid(), SIGHUP), 0);
  ASSERT_TRUE(wait_for_events(2));
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  ASSERT_TRUE(wait_for_events(3));
  os::remove_console_control_handler();

  std::lock_guard lock(seen_mutex);
  EXPECT_EQ(seen, (std::vector<os::console_event>{os::console_event::interrupt,
                                                  os::console_event::hang_up,
                                                  os::console_event::terminate}));
  EXPECT_NE(handler_thread, std::this_thread::get_id());
}

TEST(console_control, removal_restores_the_previous_handling) {
  struct sigaction before {};
  // A null new action only reads the current one.
  sigaction(SIGINT, nullptr, &before);
  ASSERT_TRUE(os::install_console_control_handler(record_and_handle));
  struct sigaction during {};
  sigaction(SIGINT, nullptr, &during);
  EXPECT_NE(during.sa_handler, before.sa_handler);
  os::remove_console_control_handler();
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(console_control_death, unhandled_event_gets_the_default_handling) {
  // This style runs the child as a fresh process, without threads or handlers left by earlier
  // tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // If the signal does not kill the child, it exits with 0 after about five seconds (500 × 10 ms)
  // and the check fails.
  EXPECT_EXIT(
      {
        os::install_console_control_handler(leave_to_system);
        kill(getpid(), SIGTERM);
        for (int i = 0; i < 500; ++i) usleep(10000);  // ended by the signal long before
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}
