/*
 * Checks how a frame size becomes a launch grid, what the launch passes to its kernel and which
 * errors come back. A recording kernel stands in for a real one and writes the shape and
 * parameters it receives into a shared global, which the fixture clears before each test. The last
 * test runs a kernel from a loaded module and compares the copied bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "oxel/video/nv12_kernel.h"
#include "platform/cuda/module.h"
#include "tests/platform/cuda_test_support.h"

namespace cu = platform::cuda;

namespace {

// What one launch handed its kernel: the shape and the six parameters.
struct seen_launch {
  // Counts kernel calls, one per block; the other fields are overwritten by each call, so they
  // hold what the last block saw.
  int blocks = 0;
  cu::dim3 grid;
  cu::dim3 block;
  std::uint64_t src = 0;
  int src_pitch = 0;
  std::uint64_t dst = 0;
  int dst_pitch = 0;
  int width = 0;
  int height = 0;
};

// Global because a kernel is a plain function with nowhere else to put its results.
seen_launch seen;
std::mutex seen_mutex;

void record_block(const cu::thread_position& at, void* const* params) {
  // Blocks may run on several threads at once.
  std::lock_guard lock(seen_mutex);
  {
    ++seen.blocks;
    seen.grid = at.grid_dim;
    seen.block = at.block_dim;
    // Each entry of params points at an argument rather than holding it, so the cast type must
    // match the width the launch used: 64 bits for addresses, int for the rest.
    seen.src = *static_cast<const std::uint64_t*>(params[0]);
    seen.src_pitch = *static_cast<const int*>(params[1]);
    seen.dst = *static_cast<const std::uint64_t*>(params[2]);
    seen.dst_pitch = *static_cast<const int*>(params[3]);
    seen.width = *static_cast<const int*>(params[4]);
    seen.height = *static_cast<const int*>(params[5]);
  }
}

// Fills the per-thread slot of the kernel and records nothing; the tests count on the block
// function being the one that runs.
void unused_thread(const cu::thread_position&, void* const*) {}

constexpr cu::kernel recorder{"recorder", &unused_thread, &record_block};

class nv12_launch : public cu::test::with_context {
 protected:
  void SetUp() override {
    cu::test::with_context::SetUp();
    // The global outlives a test, so counts from an earlier launch would otherwise add up.
    seen = seen_launch{};
  }
};

}  // namespace

// A block is 32 threads wide and 16 high, so it covers 64 by 16 pixels, and partial blocks round
// up: 1080 / 16 = 67.5 gives 68, and 65 x 17 needs 2 x 2.
TEST(nv12_grid, covers_two_pixels_across_per_thread) {
  struct grid_case {
    int width, height;
    std::uint32_t x, y;
  };
  const grid_case cases[] = {
      {1920, 1080, 30, 68}, {64, 16, 1, 1}, {65, 17, 2, 2}, {1, 1, 1, 1}, {3840, 2160, 60, 135},
  };
  for (const grid_case& c : cases) {
    const cu::dim3 grid = oxel::video::get_nv12_grid(c.width, c.height);
    EXPECT_EQ(grid.x, c.x) << c.width << "x" << c.height;
    EXPECT_EQ(grid.y, c.y) << c.width << "x" << c.height;
    EXPECT_EQ(grid.z, 1u);
  }
}

TEST_F(nv12_launch, hands_the_kernel_its_shape_and_parameters_in_order) {
  ASSERT_EQ(oxel::video::launch_nv12_kernel(0x1000, 2048, 0x9000, 1920, 1920, 1080, &recorder, nullptr),
            cu::result::success);
  EXPECT_EQ(seen.blocks, 30 * 68);
  EXPECT_EQ(seen.grid.x, 30u);
  EXPECT_EQ(seen.grid.y, 68u);
  EXPECT_EQ(seen.block.x, 32u);
  EXPECT_EQ(seen.block.y, 16u);
  EXPECT_EQ(seen.block.z, 1u);
  EXPECT_EQ(seen.src, 0x1000u);
  EXPECT_EQ(seen.src_pitch, 2048);
  EXPECT_EQ(seen.dst, 0x9000u);
  EXPECT_EQ(seen.dst_pitch, 1920);
  EXPECT_EQ(seen.width, 1920);
  EXPECT_EQ(seen.height, 1080);
}

// A null kernel and a zero width are both refused before any block runs.
TEST_F(nv12_launch, returns_the_launch_failure_unchanged) {
  EXPECT_EQ(oxel::video::launch_nv12_kernel(0, 64, 0, 64, 64, 16, nullptr, nullptr), cu::result::invalid_value);
  EXPECT_EQ(oxel::video::launch_nv12_kernel(0, 64, 0, 64, 0, 16, &recorder, nullptr), cu::result::invalid_value);
  EXPECT_EQ(seen.blocks, 0);
}

// Uses plain TEST, without the fixture, so that no context is set up for the launch.
TEST(nv12_launch_without_context, returns_the_context_failure_unchanged) {
  cu::present_default_devices();
  EXPECT_EQ(oxel::video::launch_nv12_kernel(0, 64, 0, 64, 64, 16, &recorder, nullptr),
            cu::result::invalid_context);
}

TEST_F(nv12_launch, built_in_copy_moves_the_frame_between_pitches) {
  // 70 x 18 goes just past one block of 64 x 16 in both directions, so the edge blocks are only
  // partly covered by the frame.
  const int width = 70, height = 18, src_pitch = 128, dst_pitch = 72;
  // NV12 stores half as many rows of interleaved chroma after the luma: 18 + 9 = 27.
  const int rows = height + height / 2;
  std::vector<std::uint8_t> src(static_cast<std::size_t>(rows * src_pitch));
  // With the odd factor 131 and a pitch of 128, neighbouring rows differ by 128 in every column,
  // so a copy that is off by one row shows up.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 131 + 7);
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(rows * dst_pitch), 0xA5);

  cu::module m = nullptr;
  ASSERT_EQ(cu::module_load(m, "cubin_ptx/NV12ToARGB_drvapi64.ptx"), cu::result::success);
  cu::function passthru = nullptr;
  ASSERT_EQ(cu::module_get_function(passthru, m, "Passthru_drvapi"), cu::result::success);
  ASSERT_EQ(oxel::video::launch_nv12_kernel(reinterpret_cast<std::uint64_t>(src.data()), src_pitch,
                                            reinterpret_cast<std::uint64_t>(dst.data()), dst_pitch, width,
                                            height, passthru, nullptr),
            cu::result::success);
  cu::module_unload(m);

  // The two bytes between width 70 and pitch 72 must keep their 0xA5 fill.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < dst_pitch; ++x) {
      const std::uint8_t expected =
          x < width ? src[static_cast<std::size_t>(y * src_pitch + x)] : std::uint8_t{0xA5};
      ASSERT_EQ(dst[static_cast<std::size_t>(y * dst_pitch + x)], expected) << "row " << y << " column " << x;
    }
}
