// The capture frames between a capture thread and the main thread: a
// presented frame becomes current and frees the one before, the checked
// append refuses a frame twice, and an empty or torn-down pool says so. The
// GPU-direct service without its library stays unavailable.
#include "oxel/input_device/frame_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/input_device/gpu_direct.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "platform/gpu_direct/gpu_direct.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::input_device {
namespace {

// With three frames the pool can hold one as current and still have free ones. The test takes a
// frame, presents it, then presents a second, and checks the counts after each step.
TEST(frame_pool, a_presented_frame_becomes_current_and_frees_the_frame_before) {
  frame_pool pool;
  pool.allocate(3, 64);
  ASSERT_EQ(pool.get_free_count(), 3u);
  auto first = pool.get_free_frame();
  ASSERT_NE(first, nullptr);
  // Taking a frame removes its id from the free list, so the new front is the next higher id and
  // must be greater than the one just taken.
  EXPECT_LT(first->id, pool.get_free_frame_ids().front()) << "the lowest id first";
  EXPECT_EQ(first->memory.size(), 64u);
  first->memory[0] = 7;
  pool.present_frame(first);
  EXPECT_EQ(pool.get_current_frame(), first);
  // Presenting both queues the frame and takes it out again as current, so nothing is left waiting
  // in the queue.
  EXPECT_EQ(pool.get_queued_count(), 0u);
  auto second = pool.get_free_frame();
  pool.present_frame(second);
  EXPECT_EQ(pool.get_current_frame(), second);
  // Of the three frames the second is now current, which leaves the first and the untouched third
  // free.
  EXPECT_EQ(pool.get_free_count(), 2u) << "the first frame is free again";
  EXPECT_FALSE(first->locked) << "a frame that is not current is unlocked";
  // The main thread's copy of a frame stays valid after the capture thread moved on.
  EXPECT_EQ(first->memory[0], 7);
}

// The checked append has two separate refusals, one for a frame already queued and one for a frame
// in the free list, each with its own message. The test meets both, then releases a free frame a
// second time.
TEST(frame_pool, a_frame_pushed_twice_is_refused_and_the_pool_stays_as_it_was) {
  const test::expect_assertions expected;
  const test::log_capture log;
  frame_pool pool;
  pool.allocate(2, 16);
  auto frame = pool.get_free_frame();
  ASSERT_TRUE(pool.push_frame(frame));
  EXPECT_FALSE(pool.push_frame(frame));
  EXPECT_EQ(log.count(ERROR, "Pushing a frame already in the frames fifo!"), 1);
  // The refused push must change neither side: of two frames one is queued once and the other is
  // still free.
  EXPECT_EQ(pool.get_queued_count(), 1u);
  EXPECT_EQ(pool.get_free_count(), 1u);
  auto free_one = pool.get_free_frame();
  // Releasing puts the frame back in the free list, so the next push is refused for that reason
  // and not for being queued.
  pool.release_frame(free_one);
  EXPECT_FALSE(pool.push_frame(free_one));
  EXPECT_EQ(log.count(ERROR, "Pushing a frame that is in the free list!"), 1);
  pool.release_frame(free_one);
  EXPECT_EQ(log.count(ERROR, "frame_pool::release_frame : releasing an already free frame!!"), 1);
}

// The push inside the present is refused, so the queue is empty when the next frame is taken from
// it. That gives one error and one warning, and the current frame becomes null.
TEST(frame_pool, presenting_a_free_frame_shows_no_frame_and_frees_the_current_one) {
  const test::expect_assertions expected;
  const test::log_capture log;
  frame_pool pool;
  pool.allocate(3, 16);
  auto shown = pool.get_free_frame();
  pool.present_frame(shown);
  ASSERT_EQ(pool.get_current_frame(), shown);
  auto free_one = pool.get_free_frame();
  pool.release_frame(free_one);
  pool.present_frame(free_one);
  EXPECT_EQ(log.count(ERROR, "Pushing a frame that is in the free list!"), 1);
  EXPECT_EQ(log.count(WARNING, "No available frame in frame pool"), 1);
  EXPECT_EQ(pool.get_current_frame(), nullptr);
  // Three free means that the frame shown before went back as well, although no new frame took its
  // place.
  EXPECT_EQ(pool.get_free_count(), 3u) << "the frame shown before is free again";
  EXPECT_EQ(pool.get_queued_count(), 0u);
}

TEST(frame_pool, one_producer_alternates_the_two_lowest_frames_of_five) {
  frame_pool pool;
  pool.allocate(5, 8);
  // The ids are read before a frame is taken, while the list still holds the five in the order
  // they will be handed out.
  const std::vector<std::int64_t> ids = pool.get_free_frame_ids();
  ASSERT_EQ(ids.size(), 5u);
  std::vector<std::int64_t> shown;
  for (int step = 0; step < 6; ++step) {
    pool.present_frame(pool.get_free_frame());
    shown.push_back(pool.get_current_frame()->id);
  }
  // At step 0 frame 0 is shown. At step 1 it is still current, so frame 1 is taken and frame 0 is
  // freed. At step 2 frame 0 is the lowest free one again, and so on.
  EXPECT_EQ(shown, (std::vector<std::int64_t>{ids[0], ids[1], ids[0], ids[1], ids[0], ids[1]}));
  EXPECT_EQ(pool.get_free_count(), 4u);
}

// The log is declared outside the inner block so that it outlives the pool and still catches what
// the destructor writes.
TEST(frame_pool, an_empty_pool_and_a_pool_torn_down_with_queued_frames_warn) {
  const test::log_capture log;
  {
    frame_pool pool;
    EXPECT_EQ(pool.get_free_frame(), nullptr);
    EXPECT_EQ(log.count(WARNING, "frame_pool::get_free_frame : pool is empty"), 1);
    EXPECT_EQ(pool.pop_frame(), nullptr);
    EXPECT_EQ(log.count(WARNING, "No available frame in frame pool"), 1);
    pool.allocate(1, 8);
    // The frame is queued and never popped, which leaves it outstanding when the block ends.
    pool.push_frame(pool.get_free_frame());
  }
  EXPECT_EQ(log.count(WARNING, "frame_pool is being deleted with outstanding frames"), 1);
}

// The failure is not remembered: a second init tries again and logs again, hence two errors.
TEST(gpu_direct, without_the_library_initialization_fails_each_time_and_the_service_stays_off) {
  const test::log_capture log;
  gpu_direct service;
  service.init();
  service.init();
  EXPECT_FALSE(service.is_available());
  EXPECT_EQ(log.count(ERROR, "gpu_direct : initialization failed."), 2);
}

// The simulated transfer library with a current GL context: what the
// service registers and what a capture buffer's copy does.
class gpu_direct_transfer : public gl::test::texture_test {
 protected:
  // The library is made present before the old service instance is dropped, so the instance that a
  // test gets next is created with the library there and without state from an earlier test.
  void SetUp() override {
    texture_test::SetUp();
    platform::gpu_direct::simulation::set_present(true);
    singleton<gpu_direct>::destroy_instance();
  }
  // The reverse of the setup: the service goes first, while the simulated library and the base
  // fixture's GL context still exist.
  void TearDown() override {
    singleton<gpu_direct>::destroy_instance();
    platform::gpu_direct::simulation::set_present(false);
    texture_test::TearDown();
  }
  // Counts exact matches of a name among the recorded calls, added up since the last clear_calls.
  static int count(const std::string& call) {
    const auto calls = platform::gpu_direct::simulation::calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
};

TEST_F(gpu_direct_transfer, a_buffer_is_copied_into_its_texture_and_made_anew_only_for_another_size) {
  if (HasFatalFailure()) return;
  const test::log_capture log;
  gpu_direct& service = *singleton<gpu_direct>::get_instance();
  // Video of 8 x 4 pixels: 4 x 4 texels of two pixels each.
  gl::texture_rectangle target, other;
  target.create(4, 4, nullptr, GL_BGRA, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, false);
  other.create(4, 4, nullptr, GL_BGRA, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, false);
  // Without init there is no GPU buffer to be had: the call logs an error and the handle for the
  // texture stays 0.
  service.create_gpu_buffer(target.get_id());
  EXPECT_EQ(log.count(ERROR, "gpu_direct : cannot create gpu buffer for texture."), 1) << "before init";
  EXPECT_EQ(service.get_buffer(target.get_id()), 0u);
  service.init();
  ASSERT_TRUE(service.is_available());

  bool current = true;
  // The first callback reports whether the context could be made current. It reads the local flag
  // by reference, so the test can make it fail later on.
  gpu_pinned_memory_allocator allocator({[&] { return current; }, [] {}});
  // A row is 8 pixels of 2 bytes and there are 4 rows: 64 bytes, the same as 16 texels of 4 bytes.
  auto* frame = static_cast<std::uint8_t*>(allocator.allocate(8 * 2 * 4));
  ASSERT_NE(frame, nullptr);
  // The largest value is 63 * 3 + 1 = 190, so no byte wraps and no two are equal; a swapped
  // channel or a shifted row shows up.
  for (int i = 0; i < 8 * 2 * 4; ++i) frame[i] = static_cast<std::uint8_t>(i * 3 + 1);
  platform::gpu_direct::simulation::clear_calls();
  EXPECT_TRUE(allocator.transfer_to_texture(frame, target.get_id(), 8, 4)) << "no GPU buffer: nothing to copy";
  // The begin and end calls stay paired even when there is nothing to copy between them.
  EXPECT_EQ(count("begin"), 1);
  EXPECT_EQ(count("end"), 1);
  EXPECT_EQ(count("memcpy_lined"), 0);

  service.create_gpu_buffer(target.get_id());
  ASSERT_NE(service.get_buffer(target.get_id()), 0u);
  EXPECT_TRUE(allocator.transfer_to_texture(frame, target.get_id(), 8, 4));
  EXPECT_EQ(count("memcpy_lined"), 1);
  const std::vector<std::uint8_t> copied = gl::test::read_texture_rgba(target);
  ASSERT_EQ(copied.size(), 64u);
  // Texel 5 starts at byte 20, where the pattern holds 61, 64, 67 and 70. Red must read back as
  // 67, blue as 61 and alpha as 70.
  for (int texel = 0; texel < 16; ++texel) {
    // B, G, R, A words in memory read back as R, G, B, A.
    EXPECT_EQ(copied[texel * 4 + 0], frame[texel * 4 + 2]) << texel;
    EXPECT_EQ(copied[texel * 4 + 2], frame[texel * 4 + 0]) << texel;
    EXPECT_EQ(copied[texel * 4 + 3], frame[texel * 4 + 3]) << texel;
  }
  const gpu_direct_buffer* first = allocator.get_transfer(frame);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->is_locked());
  // Another texture at the same size keeps the registration (and its texture).
  EXPECT_EQ(count("create_buffer"), 1);
  allocator.transfer_to_texture(frame, other.get_id(), 8, 4);
  EXPECT_EQ(count("create_buffer"), 1);
  EXPECT_EQ(allocator.get_transfer(frame)->get_texture(), target.get_id());
  // Another size: made anew, for the texture given.
  allocator.transfer_to_texture(frame, other.get_id(), 16, 2);
  // 16 x 2 pixels take 64 bytes just as 8 x 4 do, so it is the dimensions that decide and not the
  // byte count.
  EXPECT_EQ(count("create_buffer"), 2);
  EXPECT_EQ(count("destroy_buffer"), 1);
  EXPECT_EQ(allocator.get_transfer(frame)->get_width(), 16u);
  EXPECT_EQ(allocator.get_transfer(frame)->get_texture(), other.get_id());
  // A failing end, a buffer it never handed out, a context that does not come.
  platform::gpu_direct::simulation::fail_next("end");
  EXPECT_FALSE(allocator.transfer_to_texture(frame, other.get_id(), 16, 2));
  EXPECT_EQ(log.count(ERROR, "gpu_direct : dvpEnd failed : "), 1);
  // This memory did not come from the allocator, so it is refused.
  std::uint8_t stranger[64] = {};
  EXPECT_FALSE(allocator.transfer_to_texture(stranger, target.get_id(), 8, 4));
  current = false;
  EXPECT_FALSE(allocator.transfer_to_texture(frame, target.get_id(), 16, 2));
  service.release_gpu_buffer(target.get_id());
  EXPECT_EQ(service.get_buffer(target.get_id()), 0u);
  allocator.free_buffer(frame);
  // The count runs from the clear_calls above, across the remade registration and the freeing of
  // the frame.
  EXPECT_EQ(count("unbind_from_gl_context"), 2);
}

}  // namespace
}  // namespace oxel::input_device
