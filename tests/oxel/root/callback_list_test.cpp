/*
 * Follows a callback from registration to removal: add_callback hands the caller an owning handle,
 * call runs the stored functions, and an entry leaves through remove_callback or the end of its
 * handle. The later tests remove entries at awkward moments: from inside a running callback, from
 * another thread during calls, and from the main thread while a worker's callback waits for that
 * same thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "oxel/callback_list.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "tests/support/main_thread_stand_in.h"
#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

using int_list = callback_list<void(int)>;

TEST(callback_list, every_callback_gets_the_arguments) {
  callback_list<void(int, const std::string&)> list;
  std::vector<std::string> seen;
  auto first = list.add_callback([&](int n, const std::string& s) { seen.push_back("a" + s + std::to_string(n)); });
  auto second = list.add_callback([&](int n, const std::string& s) { seen.push_back("b" + s + std::to_string(n)); });
  list.call(7, "x");
  ASSERT_EQ(seen.size(), 2u);
  // The results are searched for, not indexed, because the call order depends on where the two
  // handles were allocated.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "ax7"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "bx7"), seen.end());
}

TEST(callback_list, calls_follow_handle_addresses) {
  int_list list;
  std::vector<int> order;
  std::vector<std::unique_ptr<callback_handle>> handles;
  for (int i = 0; i < 6; ++i) handles.push_back(list.add_callback([&order, i](int) { order.push_back(i); }));
  list.call(0);
  std::vector<int> by_address = {0, 1, 2, 3, 4, 5};
  // The heap decides the addresses, so the expected order is worked out at run time: if handle 3
  // has the lowest address, 3 comes first in both vectors.
  std::sort(by_address.begin(), by_address.end(),
            [&](int a, int b) { return handles[a].get() < handles[b].get(); });
  EXPECT_EQ(order, by_address);
}

TEST(callback_list, destroying_or_replacing_a_handle_removes_its_callback) {
  int_list list;
  int a = 0, b = 0;
  auto first = list.add_callback([&](int n) { a += n; });
  auto second = list.add_callback([&](int n) { b += n; });
  first.reset();
  list.call(1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // The new callback is registered before the assignment destroys the old handle, so the list
  // briefly holds two entries. Afterwards b stays at 1 and a gains 10 * 1.
  second = list.add_callback([&](int n) { a += 10 * n; });
  list.call(1);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(list.size(), 1u);
}

TEST(callback_list, list_destroyed_before_its_handles) {
  std::unique_ptr<callback_handle> handle;
  {
    int_list list;
    handle = list.add_callback([](int) {});
  }
  handle.reset();  // harmless: the list is gone
  SUCCEED();
}

TEST(callback_list, remove_callback_takes_only_the_entry_of_a_handle_of_this_list) {
  int_list list;
  int_list other;
  int a = 0, b = 0;
  auto first = list.add_callback([&](int n) { a += n; });
  auto second = list.add_callback([&](int n) { b += n; });
  auto foreign = other.add_callback([](int) {});
  // Unknown handles change nothing: null, another list's, one already removed.
  list.remove_callback(nullptr);
  list.remove_callback(foreign.get());
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(other.size(), 1u);
  list.remove_callback(first.get());
  // The handle object still exists here but its entry is gone, so the second removal must find
  // nothing and leave the other entry alone.
  list.remove_callback(first.get());
  list.call(1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // The removed handle's destruction later takes nothing else with it.
  first.reset();
  EXPECT_EQ(list.size(), 1u);
  list.call(1);
  EXPECT_EQ(b, 2);
}

TEST(callback_list, adding_and_dropping_on_two_threads) {
  int_list list;
  std::atomic<int> calls{0};
  auto kept = list.add_callback([&](int) { calls.fetch_add(1); });
  auto churn = [&list] {
    for (int i = 0; i < 200; ++i) {
      auto h = list.add_callback([](int) {});
      // Even rounds remove the entry explicitly and then again when h goes out of scope; odd
      // rounds rely on the handle's destructor alone. Both threads mix the two paths, and the kept
      // entry must be the one left.
      if (i % 2 == 0) list.remove_callback(h.get());
    }
  };
  std::thread worker(churn);
  churn();
  worker.join();
  EXPECT_EQ(list.size(), 1u);
  list.call(0);
  EXPECT_EQ(calls.load(), 1);
}

TEST(callback_list, callback_may_remove_itself_and_others_while_called) {
  int_list list;
  std::unique_ptr<callback_handle> handles[3];
  int calls = 0;
  for (auto& h : handles)
    h = list.add_callback([&](int) {
      ++calls;
      // The first callback to run drops all three registrations, its own included. Its function
      // must stay usable until it returns, since the loop still reads the captured array, and the
      // two entries not yet reached must be skipped, which leaves calls at 1.
      for (auto& other : handles) other.reset();
    });
  list.call(0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(list.size(), 0u);
}

TEST(callback_list, empty_function_is_reported_and_not_stored) {
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  int_list list;
  auto handle = list.add_callback(int_list::function_type());
  EXPECT_EQ(list.size(), 0u);
  // Calling an empty std::function throws, so the absence of an exception shows that nothing empty
  // was stored.
  EXPECT_NO_THROW(list.call(1));
  EXPECT_EQ(capture.count(ERROR, "callback_list::add_callback : empty function"), 1);
}

TEST(callback_list, handles_destroyed_on_other_threads_while_calling) {
  int_list list;
  std::atomic<int> total{0};
  std::vector<std::unique_ptr<callback_handle>> handles;
  for (int i = 0; i < 64; ++i) handles.push_back(list.add_callback([&](int n) { total += n; }));
  std::thread remover([&] {
    for (auto& h : handles) h.reset();
  });
  for (int i = 0; i < 200; ++i) list.call(1);
  remover.join();
  EXPECT_EQ(list.size(), 0u);
  // How far the total got depends on how the threads interleaved, so it is compared with itself:
  // after the join no entry is left to raise it.
  const int before = total.load();
  list.call(1);
  EXPECT_EQ(total.load(), before);
}

// Waits for the future; when it is not ready in time the threads are stuck
// for good: the failure is reported and the process ends rather than hang.
void wait_or_end(std::future<void>& done, const char* what) {
  if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
  ADD_FAILURE() << what << " did not end within 20 s: the threads wait for each other";
  // _Exit runs no destructors and may not flush the streams, so the failure text is pushed out
  // first. Returning instead would lead the test to a join that never ends.
  std::fflush(stdout);
  std::_Exit(1);
}

// The media library calls its listeners on a worker; a listener (the show)
// hands work to the main thread and waits for it, while the main thread is
// destroying that very listener.
TEST(callback_list, a_worker_waiting_for_the_main_thread_in_a_callback_never_blocks_the_main_thread_removing_it) {
  test::main_thread_stand_in main;
  callback_list<void(const std::string&)> library_callbacks;
  struct show_stand_in {
    std::unique_ptr<callback_handle> registration;
  };
  auto show = std::make_unique<show_stand_in>();
  std::promise<void> entered;
  std::atomic<int> main_thread_runs{0};
  std::atomic<int> calls{0};
  show->registration = library_callbacks.add_callback([&](const std::string&) {
    // Just the first call fulfils the promise; a second set_value would throw std::future_error.
    if (calls++ == 0) entered.set_value();
    threading::main_thread_dispatcher::get_instance().invoke_and_wait([&] { ++main_thread_runs; });
  });
  // A thread's join has no time limit, so the worker also reports its end through a future that
  // wait_or_end can give up on.
  std::promise<void> worker_done;
  std::future<void> worker_finished = worker_done.get_future();
  std::thread worker([&] {
    library_callbacks.call("a.mov");
    worker_done.set_value();
  });
  // Destruction starts once the worker is known to be inside the callback, so the removal overlaps
  // a call in progress.
  entered.get_future().wait();
  // The reset occupies the very thread the callback needs for its queued work. If removing the
  // entry waited for the running callback, each thread would wait for the other.
  std::future<void> destroyed = main.run([&] { show.reset(); });
  wait_or_end(destroyed, "destroying the show on the main thread");
  wait_or_end(worker_finished, "the worker's call");
  worker.join();
  EXPECT_EQ(main_thread_runs.load(), 1);
  EXPECT_EQ(library_callbacks.size(), 0u);
  library_callbacks.call("b.mov");
  EXPECT_EQ(calls.load(), 1) << "a removed callback is never called again";
}

}  // namespace
}  // namespace oxel
