/*
 * Checks that launching a kernel runs each thread of the requested shape exactly once, refuses
 * shapes and options outside its limits, and gives a correct NV12 copy. The counting kernels add 1
 * to a slot per thread, so a skipped thread leaves 0 and a repeated one leaves 2. A kernel may
 * carry a thread body and also a body for a run of blocks, and both routes are tested. The frame
 * tests compare the built-in kernel and its bare thread body with a simple reference loop.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/cuda/launch.h"
#include "platform/cuda/kernels_internal.h"
#include "platform/cuda/module.h"
#include "tests/platform/cuda_test_support.h"

namespace cu = platform::cuda;

namespace {

// Marks, for each thread of the launch, its slot in a buffer laid out x fastest
// across the whole grid; a slot hit twice reads 2.
void mark_thread(const cu::thread_position& at, void* const* params) {
  // params[0] points to the variable that holds the buffer's address, hence the extra dereference.
  auto* slots = *static_cast<std::uint32_t* const*>(params[0]);
  // Position in the whole grid: thread 3 of block 2, with blocks 4 wide, is x = 2 × 4 + 3 = 11.
  // Widening before the multiplication keeps large grids from wrapping at 32 bits.
  const std::uint64_t x = static_cast<std::uint64_t>(at.block_idx.x) * at.block_dim.x + at.thread_idx.x;
  const std::uint64_t y = static_cast<std::uint64_t>(at.block_idx.y) * at.block_dim.y + at.thread_idx.y;
  const std::uint64_t z = static_cast<std::uint64_t>(at.block_idx.z) * at.block_dim.z + at.thread_idx.z;
  const std::uint64_t width = static_cast<std::uint64_t>(at.grid_dim.x) * at.block_dim.x;
  const std::uint64_t height = static_cast<std::uint64_t>(at.grid_dim.y) * at.block_dim.y;
  // A plain increment is enough, because different threads have different slots. For a grid of
  // 3×2×2 and blocks of 4×3×2 the width is 12 and the height 6, so the last thread (11, 5, 3)
  // lands on (3 × 6 + 5) × 12 + 11 = 287, the last of 288 slots.
  slots[(z * height + y) * width + x] += 1;
}

constexpr cu::kernel mark_kernel{"mark_thread", &mark_thread};

// Marks each thread of a run of blocks in a slot per thread, x only; a run
// body the launcher passes a wrong start or count hits slots twice or never.
void mark_block_run(const cu::thread_position& first, std::uint32_t block_count, void* const* params) {
  auto* slots = *static_cast<std::uint32_t* const*>(params[0]);
  // Example: a run starting at block 5 with 3 blocks of 64 threads marks slots 320 to 511.
  const std::uint64_t begin = static_cast<std::uint64_t>(first.block_idx.x) * first.block_dim.x;
  for (std::uint64_t i = begin; i < begin + static_cast<std::uint64_t>(block_count) * first.block_dim.x; ++i)
    slots[i] += 1;
}

// Carries both bodies, so the launcher has a choice; both count into the same layout for
// one-dimensional shapes.
constexpr cu::kernel run_kernel{"mark_block_run", &mark_thread, nullptr, &mark_block_run};

// A pitch is the distance in bytes from one row to the next and is at least the width; the bytes
// beyond the width are padding.
struct nv12_case {
  int width;
  int height;
  int src_pitch;
  int dst_pitch;
};

// The plain copy the kernel must match: luma rows, then height / 2 chroma rows.
void reference_copy(const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst, const nv12_case& c) {
  for (int y = 0; y < c.height + c.height / 2; ++y)
    for (int x = 0; x < c.width; ++x)
      dst[static_cast<std::size_t>(y * c.dst_pitch + x)] = src[static_cast<std::size_t>(y * c.src_pitch + x)];
}

class cuda_launcher : public cu::test::with_context {};
class nv12_passthru : public cu::test::with_context, public ::testing::WithParamInterface<nv12_case> {};

}  // namespace

TEST_F(cuda_launcher, launcher_runs_every_thread_of_a_3d_shape_once) {
  // Every extent is above 1 on all three axes, so an axis left out or mixed up shows as a wrong
  // count.
  const cu::dim3 grid{3, 2, 2};
  const cu::dim3 block{4, 3, 2};
  std::vector<std::uint32_t> slots(3 * 4 * 2 * 3 * 2 * 2, 0);
  std::uint32_t* data = slots.data();
  void* params[] = {&data};
  ASSERT_EQ(cu::launch_kernel(&mark_kernel, grid, block, 0, nullptr, params, nullptr), cu::result::success);
  for (std::size_t i = 0; i < slots.size(); ++i) ASSERT_EQ(slots[i], 1u) << "slot " << i;
}

// One-dimensional launches go to the run body, split among the threads; any
// other shape falls back to the thread body. Each thread must be run once.
TEST_F(cuda_launcher, launcher_runs_every_block_once_through_the_run_body) {
  struct run_case {
    int threads;
    cu::dim3 grid;
    cu::dim3 block;
  };
  // 37 blocks do not divide evenly among 3 threads, and 5 blocks or 1 block leave some of 8
  // threads without work. The last two rows have a second row of blocks and a second row of
  // threads, the shapes that fall back.
  const run_case cases[] = {
      {1, {37, 1, 1}, {64, 1, 1}}, {3, {37, 1, 1}, {64, 1, 1}}, {8, {5, 1, 1}, {16, 1, 1}},
      {8, {1, 1, 1}, {64, 1, 1}},  {4, {3, 2, 1}, {8, 1, 1}},   {1, {4, 1, 1}, {4, 2, 1}},
  };
  // The thread count is a setting that outlasts the test, so it is saved here and put back at the
  // end.
  const int saved_threads = omp_get_max_threads();
  for (const run_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, grid " << c.grid.x << "x" << c.grid.y << ", block "
                                    << c.block.x << "x" << c.block.y);
    omp_set_num_threads(c.threads);
    std::vector<std::uint32_t> slots(static_cast<std::size_t>(c.grid.x) * c.grid.y * c.block.x * c.block.y, 0);
    std::uint32_t* data = slots.data();
    void* params[] = {&data};
    ASSERT_EQ(cu::launch_kernel(&run_kernel, c.grid, c.block, 0, nullptr, params, nullptr), cu::result::success);
    for (std::size_t i = 0; i < slots.size(); ++i) ASSERT_EQ(slots[i], 1u) << "slot " << i;
  }
  omp_set_num_threads(saved_threads);
}

TEST_F(cuda_launcher, launcher_refuses_shapes_and_options_it_cannot_run) {
  std::uint32_t slot = 0;
  std::uint32_t* data = &slot;
  void* params[] = {&data};
  // The array holds only a null, so a non-null extra pointer is itself enough for a refusal.
  void* extra[] = {nullptr};
  constexpr cu::kernel without_body{"without body", nullptr};
  struct bad_launch {
    const char* what;
    cu::function f;
    cu::dim3 grid;
    cu::dim3 block;
    unsigned shared;
    void** params;
    void** extra;
  };
  // Each row breaks one rule and is otherwise valid, so the refusal can only come from that rule.
  // The sizes sit just past their limits: 33 × 32 = 1056 threads against 1024, 65 against 64, and
  // 65536 against 65535.
  const bad_launch cases[] = {
      {"no kernel", nullptr, {1, 1, 1}, {1, 1, 1}, 0, params, nullptr},
      {"kernel without body", &without_body, {1, 1, 1}, {1, 1, 1}, 0, params, nullptr},
      {"no parameters", &mark_kernel, {1, 1, 1}, {1, 1, 1}, 0, nullptr, nullptr},
      {"empty grid", &mark_kernel, {0, 1, 1}, {1, 1, 1}, 0, params, nullptr},
      {"empty block", &mark_kernel, {1, 1, 1}, {1, 0, 1}, 0, params, nullptr},
      {"block over 1024 threads", &mark_kernel, {1, 1, 1}, {33, 32, 1}, 0, params, nullptr},
      {"block z over 64", &mark_kernel, {1, 1, 1}, {1, 1, 65}, 0, params, nullptr},
      {"grid y over 65535", &mark_kernel, {1, 65536, 1}, {1, 1, 1}, 0, params, nullptr},
      {"shared memory", &mark_kernel, {1, 1, 1}, {1, 1, 1}, 16, params, nullptr},
      {"extra options", &mark_kernel, {1, 1, 1}, {1, 1, 1}, 0, params, extra},
  };
  for (const bad_launch& c : cases) {
    EXPECT_EQ(cu::launch_kernel(c.f, c.grid, c.block, c.shared, nullptr, c.params, c.extra),
              cu::result::invalid_value)
        << c.what;
  }
  // The cases share this slot; it stays 0 only if no refused launch ran a thread.
  EXPECT_EQ(slot, 0u);
}

// A plain TEST without the fixture, so no context has been made current for it.
TEST(cuda_launch, needs_a_current_context) {
  cu::present_default_devices();
  std::uint32_t slot = 0;
  std::uint32_t* data = &slot;
  void* params[] = {&data};
  EXPECT_EQ(cu::launch_kernel(&mark_kernel, {1, 1, 1}, {1, 1, 1}, 0, nullptr, params, nullptr),
            cu::result::invalid_context);
  EXPECT_EQ(slot, 0u);
}

TEST_P(nv12_passthru, copies_the_frame_between_pitches_like_the_reference) {
  const nv12_case c = GetParam();
  // Each frame size gets its own repeatable bytes: 64×32 gives 64 × 7919 + 32 = 506848.
  const unsigned seed = static_cast<unsigned>(c.width * 7919 + c.height);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Integer division drops the odd row: a height of 17 gives 17 + 8 = 25 rows.
  const int rows = c.height + c.height / 2;
  std::vector<std::uint8_t> src(static_cast<std::size_t>(rows * c.src_pitch));
  for (auto& b : src) b = static_cast<std::uint8_t>(random());
  // Bytes the kernel must leave alone (padding of the destination pitch) keep 0xA5.
  std::vector<std::uint8_t> expected(static_cast<std::size_t>(rows * c.dst_pitch), 0xA5);
  // Only the width is written in each row, so the padding in expected keeps 0xA5 and a kernel that
  // writes past the edge fails the comparison.
  reference_copy(src, expected, c);

  cu::module m = nullptr;
  ASSERT_EQ(cu::module_load(m, "cubin_ptx/NV12ToARGB_drvapi64.ptx"), cu::result::success);
  cu::function built_in = nullptr;
  ASSERT_EQ(cu::module_get_function(built_in, m, "Passthru_drvapi"), cu::result::success);
  // The built-in kernel runs block by block; its thread body alone must agree.
  const cu::kernel thread_only{"Passthru_drvapi per thread", &cu::detail::passthru_nv12};

  for (const cu::function f : {built_in, &thread_only}) {
    SCOPED_TRACE(f->name);
    // A new destination for each kernel, so bytes written by the first cannot hide a gap left by
    // the second.
    std::vector<std::uint8_t> dst(expected.size(), 0xA5);
    std::uint64_t src_ptr = reinterpret_cast<std::uint64_t>(src.data());
    std::uint64_t dst_ptr = reinterpret_cast<std::uint64_t>(dst.data());
    int src_pitch = c.src_pitch, dst_pitch = c.dst_pitch, width = c.width, height = c.height;
    void* params[] = {&src_ptr, &src_pitch, &dst_ptr, &dst_pitch, &width, &height};
    // The shape the clip decoder launches with: two pixels across per thread.
    const cu::dim3 grid{(static_cast<std::uint32_t>(width) + 63) >> 6,
                        (static_cast<std::uint32_t>(height) + 15) >> 4, 1};
    // The grid is rounded up to whole blocks and reaches past the frame: a width of 130 needs (130
    // + 63) >> 6 = 3 blocks, spanning 192 pixels. Threads beyond the edge must write nothing.
    ASSERT_EQ(cu::launch_kernel(f, grid, {32, 16, 1}, 0, nullptr, params, nullptr), cu::result::success);
    EXPECT_EQ(dst, expected);
  }
  cu::module_unload(m);
}

// Width 33 ends in the middle of a thread's pair of pixels, and 130 is two pixels more than two
// full blocks cover.
INSTANTIATE_TEST_SUITE_P(frames, nv12_passthru,
                         ::testing::Values(nv12_case{64, 32, 64, 64},       // pitch equals width
                                           nv12_case{1920, 1080, 2048, 1920},  // decoder surface pitch
                                           nv12_case{33, 17, 40, 36},       // odd size, padded destination
                                           nv12_case{2, 2, 16, 2},          // smallest frame
                                           nv12_case{130, 48, 256, 130}),   // one more block across
                         [](const ::testing::TestParamInfo<nv12_case>& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so sizes and pitches are joined as in 33x17_pitch_40_to_36.
                           const nv12_case& c = info.param;
                           return std::to_string(c.width) + "x" + std::to_string(c.height) + "_pitch_" +
                                  std::to_string(c.src_pitch) + "_to_" + std::to_string(c.dst_pitch);
                         });
