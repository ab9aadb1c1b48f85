/*
 * Covers how cuda_manager picks a device, shares one context and its lock among users, and lives
 * as long as there are GL contexts. The choice and the description text are tested as plain
 * functions on made-up device lists. Other tests build a manager directly on a simulated machine,
 * so present_devices has to come before the constructor, which is where the device is chosen. The
 * last test goes through the singleton, which the first window creates and the closing of the last
 * one destroys, whatever the user count is.
 */
#include "oxel/gl/cuda_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "oxel/gl/cuda_manager_internal.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/log_capture.h"

namespace cu = platform::cuda;
using oxel::gl::cuda_manager;
using oxel::singleton;

namespace {

// Starts from the CPU device's properties, so only the fields that matter to the choice differ
// between boards.
cu::device_properties board(int major, int minor, bool tcc = false) {
  cu::device_properties p = cu::cpu_device();
  p.major = major;
  p.minor = minor;
  p.tcc_driver = tcc;
  return p;
}

// For tests that construct the manager themselves. The list of presented devices is shared by the
// whole process, so it is put back after each test.
class cuda_manager_devices : public ::testing::Test {
 protected:
  void TearDown() override { cu::present_default_devices(); }
};

// For tests in which windows create and destroy the manager. The default devices are presented
// before any window opens.
class cuda_manager_life : public oxel::gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    cu::present_default_devices();
  }
  void TearDown() override { cu::present_default_devices(); }
};

// Values no call of the manager would hand out.
cu::context sentinel_context() { return reinterpret_cast<cu::context>(std::uintptr_t{0xDEAD}); }
cu::context_lock sentinel_lock() { return reinterpret_cast<cu::context_lock>(std::uintptr_t{0xBEEF}); }

}  // namespace

// The major number is compared before the minor one, so 8.0 beats 7.9. A later device must be
// strictly better to replace an earlier one, and an empty list gives -1.
TEST(cuda_device_choice, highest_compute_capability_wins_and_ties_keep_the_first) {
  struct choice_case {
    std::vector<std::pair<int, int>> capabilities;
    int expected;
  };
  const choice_case cases[] = {
      {{{6, 1}, {7, 5}}, 1},
      {{{7, 5}, {7, 5}}, 0},
      {{{8, 0}, {7, 9}}, 0},
      {{{7, 0}, {6, 9}, {7, 2}}, 2},
      {{{7, 2}, {7, 1}, {6, 9}}, 0},
      {{{5, 2}}, 0},
      {{}, -1},
  };
  for (const choice_case& c : cases) {
    std::vector<cu::device_properties> devices;
    for (const auto& [major, minor] : c.capabilities) devices.push_back(board(major, minor));
    EXPECT_EQ(oxel::gl::detail::select_device(devices), c.expected) << "devices: " << devices.size();
  }
}

TEST(cuda_device_choice, description_lists_the_device_properties) {
  cu::device_properties p;
  p.name = "Board";
  p.major = 7;
  p.minor = 5;
  // The ull suffix keeps the shift out of int, which 8 << 30 would overflow. 8 << 30 bytes are
  // printed as 8192Mb, and 48 << 10 bytes below as 48Kb.
  p.total_global_mem = 8ull << 30;
  p.shared_mem_per_block = 48 << 10;
  p.max_threads_per_block = 1024;
  p.max_threads_dim[0] = 1024, p.max_threads_dim[1] = 1024, p.max_threads_dim[2] = 64;
  p.max_grid_size[0] = 2147483647, p.max_grid_size[1] = 65535, p.max_grid_size[2] = 65535;
  p.tcc_driver = true;
  EXPECT_EQ(oxel::gl::detail::describe_device(1, p),
            "\nCuda device 1 properties :\nName : Board\nVersion : 7.5\nGlobal Mem : 8192Mb\n"
            "Shared Mem : 48Kb\nMax Threads Per Block : 1024\nMax Threads Dim : 1024,1024,64\n"
            "Max Grid Size : 2147483647,65535,65535\nTCC device : True");
}

// The choice is made known to both the runtime and the GL side, and the manager counts itself as
// the first user.
TEST_F(cuda_manager_devices, best_device_becomes_the_runtime_and_gl_device) {
  cu::present_devices({board(6, 1), board(7, 5)});
  cuda_manager manager;
  EXPECT_TRUE(manager.is_valid());
  EXPECT_EQ(manager.get_selected_device(), 1);
  EXPECT_EQ(manager.get_device_properties().major, 7);
  EXPECT_EQ(cu::get_device(), 1);
  EXPECT_EQ(cu::get_gl_device(), 1);
  EXPECT_EQ(manager.get_user_count(), 1);
}

TEST_F(cuda_manager_devices, equal_devices_keep_the_first) {
  cu::present_devices({board(7, 5), board(7, 5)});
  cuda_manager manager;
  EXPECT_EQ(manager.get_selected_device(), 0);
  EXPECT_EQ(cu::get_gl_device(), 0);
}

// A compute-only (TCC) device is rejected after the choice, not left out of it. In the last case
// the 7.5 TCC board wins over the 6.1 display board and the manager ends up invalid instead of
// falling back.
TEST_F(cuda_manager_devices, without_a_usable_device_nothing_is_handed_out) {
  struct machine_case {
    const char* what;
    std::vector<cu::device_properties> devices;
  };
  const machine_case machines[] = {
      {"no device", {}},
      {"compute-only device", {board(7, 5, true)}},
      {"compute-only device chosen over a lesser display board", {board(6, 1), board(7, 5, true)}},
  };
  for (const machine_case& m : machines) {
    SCOPED_TRACE(m.what);
    cu::present_devices(m.devices);
    oxel::test::log_capture log;
    cuda_manager manager;
    EXPECT_FALSE(manager.is_valid());
    EXPECT_EQ(log.count(oxel::WARNING, "This computer doesn't have a valid cuda device."), 1);
    EXPECT_EQ(manager.get_user_count(), 0);
    // No device may be registered for GL when the manager is invalid.
    EXPECT_EQ(cu::get_gl_device(), -1);
    for (int i = 0; i < 3; ++i) {
      // Starting from values that are not null shows that a refused call leaves the arguments as
      // they were, instead of clearing them. Callers have to initialize both themselves to notice
      // the refusal.
      cu::context context = sentinel_context();
      cu::context_lock lock = sentinel_lock();
      manager.acquire_context(context, lock);
      EXPECT_EQ(context, sentinel_context());
      EXPECT_EQ(lock, sentinel_lock());
    }
    EXPECT_EQ(manager.get_user_count(), 0);
    // A release without a matching acquire must not take the count below 0 here.
    manager.release_context();
    EXPECT_EQ(manager.get_user_count(), 0);
  }
}

// The count starts at 1 for the manager itself, and three acquires make it 4. Five releases would
// lead to -1, but the count stops at 1.
TEST_F(cuda_manager_devices, user_count_never_drops_below_the_managers_own_use) {
  cuda_manager manager;
  ASSERT_TRUE(manager.is_valid());
  EXPECT_EQ(manager.get_user_count(), 1);
  cu::context first = nullptr;
  cu::context_lock first_lock = nullptr;
  for (int i = 0; i < 3; ++i) {
    cu::context context = nullptr;
    cu::context_lock lock = nullptr;
    manager.acquire_context(context, lock);
    ASSERT_NE(context, nullptr);
    ASSERT_NE(lock, nullptr);
    if (i == 0) {
      first = context;
      first_lock = lock;
    }
    EXPECT_EQ(context, first);  // one shared context
    EXPECT_EQ(lock, first_lock);
  }
  EXPECT_EQ(manager.get_user_count(), 4);
  for (int i = 0; i < 5; ++i) manager.release_context();
  EXPECT_EQ(manager.get_user_count(), 1);
  // Releases never destroy the context.
  ASSERT_EQ(cu::ctx_push_current(first), cu::result::success);
  // Takes back the push of the check above, so the context is not left current on this thread.
  cu::ctx_pop_current(nullptr);
}

// Acquiring hands out handles only. A user must hold the lock to have the context current on its
// thread, and loses it again when the lock is released.
TEST_F(cuda_manager_devices, shared_context_is_current_nowhere_until_a_user_takes_its_lock) {
  cuda_manager manager;
  EXPECT_EQ(cu::ctx_get_current(), nullptr);
  cu::context context = nullptr;
  cu::context_lock lock = nullptr;
  manager.acquire_context(context, lock);
  EXPECT_EQ(cu::ctx_get_current(), nullptr);
  {
    cu::scoped_ctx_lock held(lock);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(cu::ctx_get_current(), context);
  }
  EXPECT_EQ(cu::ctx_get_current(), nullptr);
  manager.release_context();
}

TEST_F(cuda_manager_life, lives_from_the_first_gl_context_to_the_last_and_comes_back_new) {
  // Needs a process in which no earlier test left a window or a manager behind.
  ASSERT_FALSE(singleton<cuda_manager>::exists());
  auto first = oxel::gl::test::make_current_window();
  auto second = oxel::gl::test::make_current_window(80, 0);
  ASSERT_TRUE(singleton<cuda_manager>::exists());
  cuda_manager* manager = singleton<cuda_manager>::get_instance();
  EXPECT_TRUE(manager->is_valid());
  EXPECT_EQ(manager->get_user_count(), 1);  // a second window adds no user
  cu::context context = nullptr;
  cu::context_lock lock = nullptr;
  // These two uses are never released, which makes the count 1 + 2 = 3 and shows that open uses do
  // not keep the manager alive.
  manager->acquire_context(context, lock);
  manager->acquire_context(context, lock);
  EXPECT_EQ(manager->get_user_count(), 3);

  // Closing one of two windows must change neither the manager nor its count.
  first.reset();
  ASSERT_TRUE(singleton<cuda_manager>::exists());
  EXPECT_EQ(singleton<cuda_manager>::get_instance()->get_user_count(), 3);
  second.reset();
  EXPECT_FALSE(singleton<cuda_manager>::exists());
  // Tear-down destroyed the context and its lock.
  EXPECT_EQ(cu::ctx_push_current(context), cu::result::invalid_context);
  // Handles from before the tear-down are refused with an error, so users must not keep them
  // beyond the last window.
  EXPECT_EQ(cu::ctx_lock(lock, 0), cu::result::invalid_handle);

  // Must come before the new window, because the device is chosen while the manager is being
  // created.
  cu::present_devices({board(6, 1), board(7, 5)});
  auto again = oxel::gl::test::make_current_window();
  ASSERT_TRUE(singleton<cuda_manager>::exists());
  cuda_manager* renewed = singleton<cuda_manager>::get_instance();
  EXPECT_EQ(renewed->get_user_count(), 1);
  EXPECT_EQ(renewed->get_selected_device(), 1);  // the device check ran again
  cu::context fresh = nullptr;
  cu::context_lock fresh_lock = nullptr;
  renewed->acquire_context(fresh, fresh_lock);
  EXPECT_NE(fresh, nullptr);
  // The old handle still holds its former value, so the comparison proves that a new context was
  // made.
  EXPECT_NE(fresh, context);
  again.reset();
}
