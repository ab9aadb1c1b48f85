/*
 * Runs a scripted worker through the thread base class and checks its life cycle: start, wait, run
 * again, and end by exception. An exception leaving run() is expected to become a logged error,
 * followed by a call to the restart handler only when the configuration asks for it. The handler,
 * its counter and the configuration are global, so the crash tests set them up before starting a
 * worker.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "oxel/config_singleton.h"
#include "oxel/singleton.h"
#include "oxel/threading/thread.h"
#include "tests/support/log_capture.h"

namespace oxel::threading {
namespace {

// A worker whose run() does what the constructor was told: return, throw, or loop until release().
// It records its argument and counts its runs for the test to read.
class scripted_thread : public thread {
 public:
  enum class action { finish, throw_standard, throw_other, wait_for_release };
  explicit scripted_thread(action a) : thread("scripted worker"), action_(a) {}
  // Sets the flag so that a run still looping in wait_for_release can end.
  ~scripted_thread() override { release(); }
  void release() { released_ = true; }
  std::atomic<int> runs{0};
  void* seen_argument = nullptr;

 protected:
  void on_start() override {}
  void run(void* argument) override {
    seen_argument = argument;
    ++runs;
    switch (action_) {
      case action::finish: break;
      case action::throw_standard: throw std::runtime_error("disk on fire");
      // An int does not derive from std::exception, so a handler for standard exceptions will not
      // catch it.
      case action::throw_other: throw 42;
      case action::wait_for_release:
        while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        break;
    }
  }

 private:
  action action_;
  std::atomic<bool> released_{false};
};

// Global because the restart handler is passed as a plain function, which cannot capture a test's
// local counter.
std::atomic<int> restarts{0};
void count_restart() { ++restarts; }

TEST(thread, runs_with_its_argument_and_can_run_again) {
  scripted_thread worker(scripted_thread::action::finish);
  EXPECT_TRUE(worker.is_finished());
  // With no run started yet there is nothing to wait for, and the result is false.
  EXPECT_FALSE(worker.wait_until_finished());
  int argument = 0;
  worker.start(&argument);
  EXPECT_TRUE(worker.wait_until_finished());
  EXPECT_EQ(worker.seen_argument, &argument);
  worker.start(nullptr);
  worker.join();
  EXPECT_TRUE(worker.wait_until_finished());
  EXPECT_EQ(worker.runs.load(), 2);
  EXPECT_NE(worker.get_thread_id(), 0u);
}

TEST(thread, start_waits_for_the_previous_run) {
  scripted_thread worker(scripted_thread::action::wait_for_release);
  worker.start(nullptr);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The flag is never cleared, so this one call ends the first run and also lets the second pass
    // straight through its loop.
    worker.release();
  });
  worker.start(nullptr);  // blocks until the first run has ended
  EXPECT_GE(worker.runs.load(), 1);
  releaser.join();
  worker.wait_until_finished();
  EXPECT_EQ(worker.runs.load(), 2);
}

TEST(thread, standard_exception_becomes_one_error_on_channel_thread) {
  set_thread_crash_restart_handler(&count_restart);
  restarts = 0;
  test::log_capture capture;
  scripted_thread worker(scripted_thread::action::throw_standard);
  worker.start(nullptr);
  EXPECT_TRUE(worker.wait_until_finished());
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].channel, "global.thread");
  EXPECT_EQ(messages[0].text,
            "Tavix Software just generated a disk on fire exception in thread \"scripted "
            "worker\"\nThis thread is now stopped");
  // The handler is installed but the setting is not switched on here, so a crash alone must not
  // call it.
  EXPECT_EQ(restarts.load(), 0);
}

TEST(thread, unknown_exception_is_reported_and_restart_follows_the_setting) {
  set_thread_crash_restart_handler(&count_restart);
  restarts = 0;
  auto* config = singleton<config_singleton>::get_instance();
  config->restart_on_thread_crash = true;
  test::log_capture capture;
  scripted_thread worker(scripted_thread::action::throw_other);
  worker.start(nullptr);
  worker.wait_until_finished();
  // The configuration is shared with other tests, so it is put back before the checks.
  config->restart_on_thread_crash = false;
  EXPECT_EQ(capture.count(ERROR, "just generated an uncatched exception in thread \"scripted "
                                 "worker\"\nThis thread is now stopped"),
            1);
  EXPECT_EQ(restarts.load(), 1);
  set_thread_crash_restart_handler(nullptr);
}

}  // namespace
}  // namespace oxel::threading
