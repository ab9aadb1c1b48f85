// One-shot tasks and the order in which a signal calls its slots.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "oxel/signal.h"
#include "oxel/threading/async_task.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"

TEST(async_task, runs_its_function_once_and_clears_its_flag) {
  std::atomic<int> runs{0};
  oxel::threading::async_task task([&] { ++runs; });
  EXPECT_FALSE(task.is_running());
  EXPECT_EQ(task.get_name(), "async");
  task.start_task();
  ASSERT_TRUE(oxel::test::eventually([&] { return task.is_finished(); }));
  EXPECT_EQ(runs.load(), 1);
  EXPECT_FALSE(task.is_running());
}

TEST(async_task, an_empty_function_is_logged_and_leaves_the_flag_set) {
  oxel::test::log_capture log;
  {
    oxel::threading::async_task task{std::function<void()>()};
    task.start_task();
    ASSERT_TRUE(oxel::test::eventually([&] { return task.is_finished(); }));
    EXPECT_TRUE(task.is_running());
  }
  EXPECT_EQ(log.count(oxel::ERROR, "bad_function_call"), 1);
}

TEST(signal, calls_its_slots_in_connection_order_and_outlives_nothing) {
  std::vector<int> calls;
  auto emitter = std::make_unique<oxel::signal<int>>();
  std::vector<oxel::signal<int>::connection> connections;
  for (int slot = 0; slot < 6; ++slot)
    connections.push_back(emitter->connect([&calls, slot](int value) { calls.push_back(slot * 10 + value); }));
  connections.erase(connections.begin() + 2);
  emitter->emit(1);
  EXPECT_EQ(calls, (std::vector<int>{1, 11, 31, 41, 51}));
  emitter.reset();
  connections.clear();  // connections that outlive their signal go quietly
  EXPECT_EQ(calls.size(), 5u);
}
