/*
 * Drives singleton<T> through a contended first use, a rebuild after destruction, and calls from a
 * thread other than the registered one. Instances and the construction counter belong to the
 * process, so the cases destroy what they built before returning and compare the counter with a
 * value taken at their start.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "oxel/singleton.h"
#include "oxel/threading/thread_id.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

struct counted_service {
  inline static std::atomic<int> constructions{0};
  counted_service() {
    ++constructions;
    // Keeps the first construction open for 20 ms, so that other threads arrive while it still
    // runs; an instant constructor could let them pass one by one without a race.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
};

struct main_thread_service {};

TEST(singleton, racing_threads_get_one_object_built_once) {
  // The count is the process's: the other cases build the service too.
  const int before = counted_service::constructions.load();
  std::vector<std::thread> threads;
  // Sized before the threads start: each writes its own slot, so no lock is needed and nothing
  // reallocates under them.
  std::vector<counted_service*> seen(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&seen, i] { seen[i] = singleton<counted_service>::get_instance(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counted_service::constructions.load(), before + 1);
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
  singleton<counted_service>::destroy_instance();
}

TEST(singleton, destroy_then_get_builds_a_fresh_object) {
  const int before = counted_service::constructions.load();
  singleton<counted_service>::get_instance();
  singleton<counted_service>::destroy_instance();
  EXPECT_FALSE(singleton<counted_service>::exists());
  singleton<counted_service>::get_instance();
  EXPECT_EQ(counted_service::constructions.load(), before + 2);
  singleton<counted_service>::destroy_instance();
}

TEST(singleton, access_from_foreign_thread_asserts_each_time_but_proceeds) {
  singleton<main_thread_service>::set_single_thread_id(threading::get_current_thread_id());
  main_thread_service* own = singleton<main_thread_service>::get_instance();
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  main_thread_service* from_worker[2] = {};
  std::thread worker([&] {
    from_worker[0] = singleton<main_thread_service>::get_instance();
    from_worker[1] = singleton<main_thread_service>::get_instance();
  });
  worker.join();
  EXPECT_EQ(from_worker[0], own);
  EXPECT_EQ(from_worker[1], own);
  EXPECT_EQ(capture.count(ERROR, "single_thread_id_ == 0 || single_thread_id_ == "
                                 "::oxel::threading::get_current_thread_id()"),
            2);
  // An id of 0 satisfies the asserted condition on any thread, so no owner stays set for later
  // users.
  singleton<main_thread_service>::set_single_thread_id(0);
  singleton<main_thread_service>::destroy_instance();
}

}  // namespace
}  // namespace oxel
