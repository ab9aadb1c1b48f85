/*
 * Drives the shared dispatcher with the test's own thread as owner. A function posted by the owner
 * runs inside post() itself, while one posted by a worker stays queued until the owner calls
 * execute(). Most tests join the worker first, so the queue is known before execute() runs; the
 * invoke_and_wait() tests must call execute() repeatedly instead, because their worker is blocked
 * until its function has run.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"

namespace oxel::threading {
namespace {

class dispatcher_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dispatcher is one shared instance, so each test claims it for its own thread and then
    // runs whatever was still queued.
    dispatcher.set_owner(get_current_thread_id());
    dispatcher.execute();
  }
  main_thread_dispatcher& dispatcher = main_thread_dispatcher::get_instance();
};

TEST_F(dispatcher_test, post_from_owner_runs_at_once) {
  int ran = 0;
  dispatcher.post([&] { ++ran; });
  EXPECT_EQ(ran, 1);
}

TEST_F(dispatcher_test, posts_from_worker_run_at_next_execute_in_order) {
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) dispatcher.post([&order, i] { order.push_back(i); });
  });
  worker.join();
  EXPECT_TRUE(order.empty());
  dispatcher.execute();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(dispatcher_test, function_posted_while_executing_waits_for_next_step) {
  std::vector<int> order;
  std::thread worker([&] {
    dispatcher.post([&] {
      order.push_back(1);
      // This function runs on the owner, where a direct post() would run the inner function at
      // once, so a second thread posts it. The join makes sure it is queued while execute() is
      // still busy.
      std::thread([&] { dispatcher.post([&] { order.push_back(2); }); }).join();
    });
  });
  worker.join();
  dispatcher.execute();
  EXPECT_EQ(order, (std::vector<int>{1}));
  dispatcher.execute();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(dispatcher_test, invoke_and_wait_returns_after_main_thread_ran_it) {
  std::uint32_t ran_on = 0;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    dispatcher.invoke_and_wait([&] { ran_on = get_current_thread_id(); });
    returned = true;
  });
  // Joining the worker before this loop would deadlock, as it waits for execute().
  while (ran_on == 0) {
    dispatcher.execute();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(ran_on, get_current_thread_id());
}

TEST_F(dispatcher_test, throwing_function_ends_execute_and_releases_waiting_worker) {
  bool worker_saw_error = false;
  std::thread worker([&] {
    try {
      // One throw is seen twice: execute() passes the logic_error on to the owner, and the waiting
      // worker gets a runtime_error instead.
      dispatcher.invoke_and_wait([] { throw std::logic_error("main thread failure"); });
    } catch (const std::runtime_error&) {
      worker_saw_error = true;
    }
  });
  bool main_saw_error = false;
  for (int i = 0; i < 2000 && !main_saw_error; ++i) {
    try {
      dispatcher.execute();
    } catch (const std::logic_error&) {
      main_saw_error = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_TRUE(main_saw_error);
  EXPECT_TRUE(worker_saw_error);
}

}  // namespace
}  // namespace oxel::threading
