// The capture frames between a capture thread and the main thread: a
// presented frame becomes current and frees the one before, the checked
// append refuses a frame twice, and an empty or torn-down pool says so. The
// GPU-direct service without its library stays unavailable.
#include "oxel/input_device/frame_pool.h"

#include <gtest/gtest.h>

#include "oxel/input_device/gpu_direct.h"
#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::input_device {
namespace {

TEST(frame_pool, a_presented_frame_becomes_current_and_frees_the_frame_before) {
  frame_pool pool;
  pool.allocate(3, 64);
  ASSERT_EQ(pool.get_free_count(), 3u);
  auto first = pool.get_free_frame();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, 0) << "the lowest id first";
  EXPECT_EQ(first->memory.size(), 64u);
  first->memory[0] = 7;
  pool.present_frame(first);
  EXPECT_EQ(pool.get_current_frame(), first);
  EXPECT_EQ(pool.get_queued_count(), 0u);
  auto second = pool.get_free_frame();
  pool.present_frame(second);
  EXPECT_EQ(pool.get_current_frame(), second);
  EXPECT_EQ(pool.get_free_count(), 2u) << "the first frame is free again";
  EXPECT_FALSE(first->locked) << "a frame that is not current is unlocked";
  // The main thread's copy of a frame stays valid after the capture thread moved on.
  EXPECT_EQ(first->memory[0], 7);
}

TEST(frame_pool, a_frame_pushed_twice_is_refused_and_the_pool_stays_as_it_was) {
  const test::expect_assertions expected;
  const test::log_capture log;
  frame_pool pool;
  pool.allocate(2, 16);
  auto frame = pool.get_free_frame();
  ASSERT_TRUE(pool.push_frame(frame));
  EXPECT_FALSE(pool.push_frame(frame));
  EXPECT_EQ(log.count(ERROR, "Pushing a frame already in the frames fifo!"), 1);
  EXPECT_EQ(pool.get_queued_count(), 1u);
  EXPECT_EQ(pool.get_free_count(), 1u);
  auto free_one = pool.get_free_frame();
  pool.release_frame(free_one);
  EXPECT_FALSE(pool.push_frame(free_one));
  EXPECT_EQ(log.count(ERROR, "Pushing a frame that is in the free list!"), 1);
  pool.release_frame(free_one);
  EXPECT_EQ(log.count(ERROR, "frame_pool::release_frame : releasing an already free frame!!"), 1);
}

TEST(frame_pool, an_empty_pool_and_a_pool_torn_down_with_queued_frames_warn) {
  const test::log_capture log;
  {
    frame_pool pool;
    EXPECT_EQ(pool.get_free_frame(), nullptr);
    EXPECT_EQ(log.count(WARNING, "frame_pool::get_free_frame : pool is empty"), 1);
    EXPECT_EQ(pool.pop_frame(), nullptr);
    EXPECT_EQ(log.count(WARNING, "No available frame in frame pool"), 1);
    pool.allocate(1, 8);
    pool.push_frame(pool.get_free_frame());
  }
  EXPECT_EQ(log.count(WARNING, "frame_pool is being deleted with outstanding frames"), 1);
}

TEST(gpu_direct, without_the_library_initialization_fails_each_time_and_the_service_stays_off) {
  const test::log_capture log;
  gpu_direct service;
  service.init();
  service.init();
  EXPECT_FALSE(service.is_available());
  EXPECT_EQ(log.count(ERROR, "gpu_direct : initialization failed."), 2);
}

}  // namespace
}  // namespace oxel::input_device
