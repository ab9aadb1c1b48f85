/*
 * Checks device selection, the per-thread stack of current contexts and the context locks of the
 * compute layer. The device tests swap in lists of made-up boards and put the default list back
 * afterwards. The context tests start with a fresh context, ctx_, already current on the test's
 * thread, and then pop, push, lock or destroy it. Failures are checked by their exact result code,
 * since different kinds of misuse are told apart that way.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "platform/cuda/module.h"
#include "tests/platform/cuda_test_support.h"

namespace cu = platform::cuda;

namespace {

class cuda_devices : public ::testing::Test {
 protected:
  // The presented list outlives a test, so it is reset here even when an assertion ended the test
  // early.
  void TearDown() override { cu::present_default_devices(); }
};

class cuda_context : public cu::test::with_context {};

// Starts from the CPU device so that the other properties keep usable values, and changes only the
// name and version.
cu::device_properties board(const char* name, int major, int minor) {
  cu::device_properties p = cu::cpu_device();
  p.name = name;
  p.major = major;
  p.minor = minor;
  return p;
}

}  // namespace

TEST_F(cuda_devices, host_presents_one_cpu_device_with_the_launcher_limits) {
  cu::present_default_devices();
  ASSERT_EQ(cu::init(0), cu::result::success);
  int count = 0;
  ASSERT_EQ(cu::get_device_count(count), cu::result::success);
  ASSERT_EQ(count, 1);
  cu::device_properties p;
  ASSERT_EQ(cu::get_device_properties(p, 0), cu::result::success);
  EXPECT_NE(p.name.find("CPU"), std::string::npos);
  EXPECT_FALSE(p.tcc_driver);
  EXPECT_GT(p.total_global_mem, 0u);
  EXPECT_EQ(p.max_threads_per_block, 1024);
  EXPECT_EQ(p.shared_mem_per_block, 0u);
  // Index 1 is one past the only device.
  EXPECT_EQ(cu::get_device_properties(p, 1), cu::result::invalid_device);
}

TEST_F(cuda_devices, machine_without_devices_fails_init_and_context_creation) {
  cu::present_devices({});
  EXPECT_EQ(cu::init(0), cu::result::no_device);
  // Starts at -1 so that the 0 below shows the failing call wrote it.
  int count = -1;
  EXPECT_EQ(cu::get_device_count(count), cu::result::no_device);
  EXPECT_EQ(count, 0);
  cu::context ctx = nullptr;
  // Since init failed, this reports not_initialized and not no_device.
  EXPECT_EQ(cu::gl_ctx_create(ctx, 0, 0), cu::result::not_initialized);
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(cuda_devices, runtime_and_gl_device_follow_the_choice_within_the_list) {
  cu::present_devices({board("first", 6, 1), board("second", 7, 5)});
  // Before a device is chosen the current one reads as -1.
  EXPECT_EQ(cu::get_device(), -1);
  EXPECT_EQ(cu::set_device(1), cu::result::success);
  EXPECT_EQ(cu::gl_set_gl_device(1), cu::result::success);
  EXPECT_EQ(cu::get_device(), 1);
  EXPECT_EQ(cu::get_gl_device(), 1);
  // With two boards the valid indices are 0 and 1. A refused index leaves the earlier choice of 1
  // in place.
  EXPECT_EQ(cu::set_device(2), cu::result::invalid_device);
  EXPECT_EQ(cu::gl_set_gl_device(-1), cu::result::invalid_device);
  EXPECT_EQ(cu::get_device(), 1);
}

TEST_F(cuda_context, created_context_is_current_until_popped) {
  EXPECT_EQ(cu::ctx_get_current(), ctx_);
  cu::context popped = nullptr;
  ASSERT_EQ(cu::ctx_pop_current(&popped), cu::result::success);
  EXPECT_EQ(popped, ctx_);
  EXPECT_EQ(cu::ctx_get_current(), nullptr);
  // The out parameter may be null; the refusal comes from the stack being empty.
  EXPECT_EQ(cu::ctx_pop_current(nullptr), cu::result::invalid_context);
  ASSERT_EQ(cu::ctx_push_current(ctx_), cu::result::success);
  EXPECT_EQ(cu::ctx_get_current(), ctx_);
}

TEST_F(cuda_context, context_is_current_only_on_the_threads_that_push_it) {
  // Set to the opposite of what is expected, so a thread that never ran could not pass.
  cu::context seen_before = ctx_;
  cu::context seen_after = nullptr;
  std::thread other([&] {
    seen_before = cu::ctx_get_current();
    cu::ctx_push_current(ctx_);
    seen_after = cu::ctx_get_current();
    cu::ctx_pop_current(nullptr);
  });
  other.join();
  EXPECT_EQ(seen_before, nullptr);
  EXPECT_EQ(seen_after, ctx_);
  EXPECT_EQ(cu::ctx_get_current(), ctx_);
}

TEST_F(cuda_context, destroyed_context_is_refused_and_never_current) {
  // The lock and the module are created while the context lives, to see how handles that outlast
  // it behave.
  cu::context_lock lock = nullptr;
  ASSERT_EQ(cu::ctx_lock_create(lock, ctx_), cu::result::success);
  cu::module m = nullptr;
  ASSERT_EQ(cu::module_load(m, "NV12ToARGB_drvapi64.ptx"), cu::result::success);

  ASSERT_EQ(cu::ctx_destroy(ctx_), cu::result::success);
  // Keeps the stale handle for the refused calls below, while the fixture's member stops naming
  // it.
  const cu::context gone = ctx_;
  ctx_ = nullptr;
  EXPECT_EQ(cu::ctx_get_current(), nullptr);
  EXPECT_EQ(cu::ctx_destroy(gone), cu::result::invalid_context);
  EXPECT_EQ(cu::ctx_push_current(gone), cu::result::invalid_context);
  EXPECT_EQ(cu::ctx_lock(lock, 0), cu::result::invalid_context);
  cu::function f = nullptr;
  // The module itself is refused here, hence invalid_handle where the context calls give
  // invalid_context.
  EXPECT_EQ(cu::module_get_function(f, m, "Passthru_drvapi"), cu::result::invalid_handle);
  cu::ctx_lock_destroy(lock);
  cu::module_unload(m);
}

TEST_F(cuda_context, lock_makes_its_context_current_while_held) {
  // Popped first, so that whatever becomes current afterwards can only come from the lock.
  cu::ctx_pop_current(nullptr);
  cu::context_lock lock = nullptr;
  ASSERT_EQ(cu::ctx_lock_create(lock, ctx_), cu::result::success);
  ASSERT_EQ(cu::ctx_lock(lock, 0), cu::result::success);
  EXPECT_EQ(cu::ctx_get_current(), ctx_);
  ASSERT_EQ(cu::ctx_lock(lock, 0), cu::result::success);  // the holder may take it again
  ASSERT_EQ(cu::ctx_unlock(lock, 0), cu::result::success);
  EXPECT_EQ(cu::ctx_get_current(), ctx_);
  // Two locks need two unlocks: the context stays current after the first and goes with the
  // second. A third has nothing to release and gives invalid_value.
  ASSERT_EQ(cu::ctx_unlock(lock, 0), cu::result::success);
  EXPECT_EQ(cu::ctx_get_current(), nullptr);
  EXPECT_EQ(cu::ctx_unlock(lock, 0), cu::result::invalid_value);
  EXPECT_EQ(cu::ctx_lock_destroy(lock), cu::result::success);
  EXPECT_EQ(cu::ctx_lock(lock, 0), cu::result::invalid_handle);
}

TEST_F(cuda_context, lock_is_refused_to_threads_that_do_not_hold_it) {
  cu::context_lock lock = nullptr;
  ASSERT_EQ(cu::ctx_lock_create(lock, ctx_), cu::result::success);
  ASSERT_EQ(cu::ctx_lock(lock, 0), cu::result::success);
  // Starts as success, so the refusal must have come from the other thread.
  cu::result from_other = cu::result::success;
  std::thread other([&] { from_other = cu::ctx_unlock(lock, 0); });
  other.join();
  EXPECT_EQ(from_other, cu::result::invalid_value);
  EXPECT_EQ(cu::ctx_lock_destroy(lock), cu::result::invalid_value);  // still held
  ASSERT_EQ(cu::ctx_unlock(lock, 0), cu::result::success);
  EXPECT_EQ(cu::ctx_lock_destroy(lock), cu::result::success);
}

TEST_F(cuda_context, lock_lets_one_thread_at_a_time_through) {
  cu::context_lock lock = nullptr;
  ASSERT_EQ(cu::ctx_lock_create(lock, ctx_), cu::result::success);
  // An unguarded read-yield-write loses increments as soon as two threads overlap.
  int counter = 0;
  // With every increment kept the counter ends at 4 × 500 = 2000.
  constexpr int threads = 4;
  constexpr int rounds = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        // Released at the end of each round, so the workers compete for the lock again every time.
        cu::scoped_ctx_lock held(lock);
        // A worker that fails to lock stops early, and the short total then fails the final check.
        if (!held.ok()) return;
        const int seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, threads * rounds);
  cu::ctx_lock_destroy(lock);
}
