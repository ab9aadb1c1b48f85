#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernels/cuda/color_correction_entry_point.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/singleton.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel {
namespace {

namespace pc = platform::cuda;

// A window, a fresh texture manager and a compute context: the pass reads a
// GL texture back.
class color_histogram_pass : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    pc::present_default_devices();
    ASSERT_EQ(pc::init(0), pc::result::success);
    ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
  }
  void TearDown() override {
    cci_.release_histogram_resources();
    if (ctx_ != nullptr) pc::ctx_destroy(ctx_);
    texture_test::TearDown();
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

// A width x height picture whose left half is red and right half blue, opaque.
void make_halves(gl::texture_rectangle& picture, int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = x < width / 2 ? 255 : 0;
      p[2] = x < width / 2 ? 0 : 255;
      p[3] = 255;
    }
  picture.create(width, height, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
}

// Every column of the texture but the two around its middle holds the half's colour.
void expect_halves(gl::texture& texture) {
  const int w = texture.get_width();
  const auto pixels = gl::test::read_texture_rgba(texture);
  int failures = 0;
  for (int y = 0; y < texture.get_height() && failures < 5; ++y)
    for (int x = 0; x < w && failures < 5; ++x) {
      if (x == w / 2 - 1 || x == w / 2) continue;
      const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      const bool left = x < w / 2;
      if (p[0] != (left ? 255 : 0) || p[1] != 0 || p[2] != (left ? 0 : 255)) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        ++failures;
      }
    }
}

// The picture's longer side fills the icon's; the icon keeps its size.
TEST_F(color_histogram_pass, a_picture_in_an_icon_keeps_its_proportions_and_the_icon_its_size) {
  gl::texture_rectangle picture;
  make_halves(picture, 400, 200);
  oglui::icon icon("Preview", 1);
  icon.set_size(100, 100);
  gl::texture_rectangle shown;
  cci_.set_icon_texture(icon, picture, shown);
  ASSERT_TRUE(icon.get_texture().is_valid());
  EXPECT_EQ(icon.get_texture().get_id(), shown.get_id());
  EXPECT_EQ(shown.get_width(), 100);
  EXPECT_EQ(shown.get_height(), 50);
  EXPECT_EQ(shown.get_format(), picture.get_format());
  EXPECT_EQ(icon.get_width(), 100);
  EXPECT_EQ(icon.get_height(), 100);
  expect_halves(shown);

  // A picture taller than wide fills the height.
  gl::texture_rectangle tall;
  make_halves(tall, 30, 60);
  cci_.set_icon_texture(icon, tall, shown);
  EXPECT_EQ(shown.get_width(), 50);
  EXPECT_EQ(shown.get_height(), 100);
}

TEST_F(color_histogram_pass, no_picture_or_an_icon_too_small_for_it_leaves_the_icon_as_it_was) {
  gl::texture_rectangle before;
  make_halves(before, 8, 8);
  gl::texture_rectangle picture;
  make_halves(picture, 400, 200);
  struct leave_case {
    const char* what;
    bool with_picture;
    int icon_side;
  };
  for (const leave_case& c : {leave_case{"no picture (height 0)", false, 100}, leave_case{"a 1 x 1 icon", true, 1}}) {
    SCOPED_TRACE(c.what);
    oglui::icon icon("Preview", 1);
    icon.set_size(c.icon_side, c.icon_side);
    icon.set_texture(before, false);
    gl::texture_rectangle shown;
    cci_.set_icon_texture(icon, c.with_picture ? picture : gl::texture_rectangle(), shown);
    EXPECT_EQ(icon.get_texture().get_id(), before.get_id());
    EXPECT_FALSE(shown.is_valid());
  }
}

// The panel's refresh shows the preview picture in the panel's preview icon
// while the window is displayed.
TEST_F(color_histogram_pass, the_panel_shows_the_preview_picture_in_its_icon) {
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  constexpr int base = 30000;
  {
    color_correction_interface cc;
    cc.fill_oglui(base);
    oglui::container* window = ui->get_container(base, oglui::type_widget);
    ASSERT_NE(window, nullptr);
    auto* icon = dynamic_cast<oglui::icon*>(
        window->find_item(base + color_correction_interface::preview_icon_offset, oglui::type_icon));
    ASSERT_NE(icon, nullptr);
    gl::texture_rectangle picture;
    make_halves(picture, 400, 200);
    cc.set_preview_source(&picture);
    window->set_visible(false);
    cc.update_oglui();
    EXPECT_FALSE(icon->get_texture().is_valid()) << "a hidden window's icon is left alone";
    window->set_visible(true);
    cc.update_oglui();
    gl::texture_rectangle shown = icon->get_texture();
    ASSERT_TRUE(shown.is_valid());
    EXPECT_EQ(shown.get_width(), color_correction_interface::preview_icon_side);
    EXPECT_EQ(shown.get_height(), color_correction_interface::preview_icon_side / 2);
    expect_halves(shown);
    ui->remove_container(window, true);
  }
  singleton<oglui::oglui_interface>::destroy_instance();
}

}  // namespace
}  // namespace oxel
