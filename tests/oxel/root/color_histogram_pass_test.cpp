#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernels/cuda/color_correction_entry_point.h"
#include "oxel/gl/texture.h"
#include "oxel/panels/color_correction_interface.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/oxel/gl/shader_test_support.h"

namespace oxel {
namespace {

namespace pc = platform::cuda;

// A window and a compute context: the pass reads a GL texture back.
class color_histogram_pass : public gl::test::shader_test {
 protected:
  void SetUp() override {
    shader_test::SetUp();
    if (HasFatalFailure()) return;
    pc::present_default_devices();
    ASSERT_EQ(pc::init(0), pc::result::success);
    ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
  }
  void TearDown() override {
    cci_.release_histogram_resources();
    if (ctx_ != nullptr) pc::ctx_destroy(ctx_);
    shader_test::TearDown();
  }
  // Runs the pass over a width x height picture of the given RGBA pixels, repeated.
  void run(int width, int height, const std::vector<std::uint8_t>& pattern) {
    std::vector<std::uint8_t> pixels;
    while (pixels.size() < static_cast<std::size_t>(width * height * 4))
      pixels.insert(pixels.end(), pattern.begin(), pattern.end());
    pixels.resize(static_cast<std::size_t>(width * height * 4));
    picture_.create(width, height, pixels.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, false);
    cci_.set_preview_source(&picture_);
    cci_.run_histogram_pass();
  }
  std::uint32_t bin(int channel, int k) {
    const std::uint32_t* b = cci_.get_histogram().buffers[static_cast<std::size_t>(channel)].get();
    return b != nullptr ? b[k] : 0u;
  }
  std::uint32_t total(int channel) {
    std::uint32_t sum = 0;
    for (int k = 0; k < color_histogram::bin_count; ++k) sum += bin(channel, k);
    return sum;
  }

  pc::context ctx_ = nullptr;
  color_correction_interface cci_;
  gl::texture_rectangle picture_;
};

TEST_F(color_histogram_pass, white_pixels_fill_bin_255_of_every_channel_each_once) {
  // 17 wide: the blocks of 16 overhang the picture.
  run(17, 3, {255, 255, 255, 0});
  for (int channel = 0; channel < 4; ++channel) {
    EXPECT_EQ(bin(channel, 255), 51u) << channel;
    EXPECT_EQ(total(channel), 51u) << channel;
    EXPECT_EQ(cci_.get_histogram_peaks()[static_cast<std::size_t>(channel)], 51u);
  }
}

TEST_F(color_histogram_pass, luminance_truncates_its_weighted_sum_and_alpha_counts_nowhere) {
  // Two of (10, 10, 10), one of (100, 100, 100), one of (1, 1, 1), alphas all different.
  run(4, 1, {10, 10, 10, 0, 100, 100, 100, 255, 1, 1, 1, 7, 10, 10, 10, 99});
  EXPECT_EQ(bin(0, 9), 2u);
  EXPECT_EQ(bin(0, 100), 1u);
  EXPECT_EQ(bin(0, 0), 1u);
  EXPECT_EQ(bin(1, 10), 2u);
  EXPECT_EQ(bin(2, 100), 1u);
  EXPECT_EQ(bin(3, 1), 1u);
  EXPECT_EQ(cci_.get_histogram_peaks()[0], 2u);
  // A second pass over another size counts afresh.
  run(2, 2, {0, 0, 0, 255});
  EXPECT_EQ(bin(0, 0), 4u);
  EXPECT_EQ(total(0), 4u);
}

TEST_F(color_histogram_pass, no_picture_or_no_resource_counts_nothing_and_prints_nothing) {
  testing::internal::CaptureStdout();
  cci_.run_histogram_pass();
  cuda_kernels::color_correction_histogram none;
  cuda_kernels::color_correction_histogram_entry_point(nullptr, 4, 4, none);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(cci_.get_histogram().buffers[0], nullptr);
}

}  // namespace
}  // namespace oxel
