#include "oxel/video/sample_graber_callback.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "oxel/timing/clock.h"
#include "oxel/video/media_file_decoder.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/fake_clock.h"

namespace oxel::video {
namespace {

TEST(sample_graber_callback, uyvy_picture_uses_bt601_and_clamps) {
  struct pixel_case {
    std::uint8_t y, u, v;
    std::array<std::uint8_t, 3> rgb;
  };
  const pixel_case cases[] = {
      {240, 128, 128, {255, 255, 255}},
      {16, 128, 128, {0, 0, 0}},
      {81, 128, 160, {127, 50, 76}},  // red scaled by 409, not 489
      {126, 128, 128, {128, 128, 128}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.y));
    sample_graber_callback cb;
    cb.allocate_buffers(2, 1);
    const std::uint8_t uyvy[4] = {c.u, c.y, c.v, c.y};
    cb.on_sample(uyvy, sizeof uyvy, 0);
    picture<3> out;
    ASSERT_TRUE(cb.get_picture(out, pixel_format_uyvy));
    ASSERT_EQ(out.width(), 2);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ((std::array<std::uint8_t, 3>{out.data()[i * 3], out.data()[i * 3 + 1], out.data()[i * 3 + 2]}),
                c.rgb);
    // The frame was taken: no second picture until the next sample.
    EXPECT_FALSE(cb.get_picture(out, pixel_format_uyvy));
  }
}

// A B, G, R grab swaps the first and third byte of every pixel; the raw
// grab keeps them. Y U Y V pairs become the same pixels as U Y V Y pairs.
TEST(sample_graber_callback, bgr_grabs_swap_unless_raw_and_yuy2_pairs_convert_like_uyvy) {
  sample_graber_callback cb;
  cb.allocate_buffers(2, 1);
  const std::uint8_t bgr[6] = {1, 2, 3, 4, 5, 6};
  for (const bool raw : {false, true}) {
    cb.on_sample(bgr, sizeof bgr, 0);
    picture<3> out;
    ASSERT_TRUE(cb.get_picture(out, pixel_format_bgr, raw));
    const std::vector<std::uint8_t> got(out.data(), out.data() + 6);
    EXPECT_EQ(got, raw ? (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}) : (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
  }
  // Two different lumas with one chroma: Y0 U Y1 V against U Y0 V Y1.
  const std::uint8_t yuy2[4] = {81, 128, 240, 160};
  const std::uint8_t uyvy[4] = {128, 81, 160, 240};
  picture<3> from_yuy2;
  picture<3> from_uyvy;
  cb.on_sample(yuy2, sizeof yuy2, 0);
  ASSERT_TRUE(cb.get_picture(from_yuy2, pixel_format_yuy2));
  cb.on_sample(uyvy, sizeof uyvy, 0);
  ASSERT_TRUE(cb.get_picture(from_uyvy, pixel_format_uyvy));
  EXPECT_EQ(std::vector<std::uint8_t>(from_yuy2.data(), from_yuy2.data() + 6),
            std::vector<std::uint8_t>(from_uyvy.data(), from_uyvy.data() + 6));
  EXPECT_EQ((std::array<std::uint8_t, 3>{from_yuy2.data()[0], from_yuy2.data()[1], from_yuy2.data()[2]}),
            (std::array<std::uint8_t, 3>{127, 50, 76}));
}

TEST(sample_graber_callback, ignores_samples_until_sized_and_cuts_long_ones) {
  sample_graber_callback cb;
  const std::vector<std::uint8_t> big(100, 7);
  cb.on_sample(big.data(), big.size(), 0);
  EXPECT_FALSE(cb.has_new_frame());
  cb.allocate_buffers(2, 2);
  cb.on_sample(big.data(), big.size(), 0);  // 12 bytes kept
  picture<3> out;
  ASSERT_TRUE(cb.get_picture(out, pixel_format_bgr));
  EXPECT_EQ(out.byte_count(), 12u);
  EXPECT_EQ(out.data()[11], 7);
  cb.release();
  cb.on_sample(big.data(), big.size(), 0);
  EXPECT_FALSE(cb.has_new_frame());
}

// Every delivered sample counts; the rate of each full second goes to the
// console as "sample fps:".
TEST(sample_graber_callback, counts_samples_per_second) {
  oxel::test::fake_clock clock;
  timing::set_time_source(clock.function());
  {
    sample_graber_callback cb;
    cb.allocate_buffers(2, 1);
    const std::uint8_t uyvy[4] = {128, 16, 128, 16};
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 25; ++i) {
      cb.on_sample(uyvy, sizeof uyvy, 0);
      clock.advance_ms(40);
    }
    cb.on_sample(uyvy, sizeof uyvy, 0);  // one second on: the first rate
    // Half as many in the next second; a sample after the release counts too.
    for (int i = 0; i < 12; ++i) {
      clock.advance_ms(80);
      cb.on_sample(uyvy, sizeof uyvy, 0);
    }
    cb.release();
    clock.advance_ms(40);
    cb.on_sample(uyvy, sizeof uyvy, 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("sample fps:26\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("sample fps:13\n"), std::string::npos) << printed;
    EXPECT_DOUBLE_EQ(cb.get_sample_rate(), 13.0);
  }
  timing::set_time_source(nullptr);
}

TEST(sample_graber_callback, wait_mode_holds_the_streaming_thread_until_the_frame_is_taken) {
  sample_graber_callback cb;
  cb.allocate_buffers(2, 2);
  cb.set_wait(true);
  const std::vector<std::uint8_t> frame(12, 1);
  std::atomic<bool> returned{false};
  std::thread streaming([&] {
    cb.on_sample(frame.data(), frame.size(), 0);
    returned = true;
  });
  while (!cb.has_new_frame()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned);  // still waiting for the renderer
  picture<3> out;
  EXPECT_TRUE(cb.get_picture(out, pixel_format_bgr));
  streaming.join();
  EXPECT_TRUE(returned);

  // Clearing the wait mode releases a waiting thread too.
  std::thread second([&] { cb.on_sample(frame.data(), frame.size(), 0); });
  while (!cb.has_new_frame()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  cb.set_wait(false);
  second.join();
  EXPECT_TRUE(cb.has_new_frame());

  // A move of the graph forgets the frame not taken yet and releases the wait;
  // the next frame is new again.
  ASSERT_TRUE(cb.get_picture(out, pixel_format_bgr));
  cb.set_wait(true);
  std::thread third([&] { cb.on_sample(frame.data(), frame.size(), 0); });
  while (!cb.has_new_frame()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  cb.flush();
  third.join();
  EXPECT_FALSE(cb.has_new_frame());
  EXPECT_FALSE(cb.get_picture(out, pixel_format_bgr));
  cb.set_wait(false);
  cb.on_sample(frame.data(), frame.size(), 0);
  EXPECT_TRUE(cb.get_picture(out, pixel_format_bgr));
}

}  // namespace
}  // namespace oxel::video

namespace oxel::video {
namespace {

// A frame gives one picture; a frame of an interlaced source gives its two
// fields, one a call; then nothing is new until the next frame, and the
// texture keeps what it has. Each picture is dated by its frame's arrival.
TEST(sample_graber_fields, each_frame_gives_its_pictures_once_dated_by_its_arrival) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  auto window = gl::test::make_current_window();
  struct programs_of_this_context {
    programs_of_this_context() { yuv_hw_converter::release_all_programs(); }
    ~programs_of_this_context() { yuv_hw_converter::release_all_programs(); }
  } programs;
  oxel::test::fake_clock clock;
  timing::set_time_source(clock.function());
  struct row {
    int mode;
    std::vector<bool> fills;  // the answers of the calls after one frame
  };
  for (const row& r : {row{0, {true, false, false}}, row{2, {true, true, false, false}},
                       row{3, {true, true, false, false}}}) {
    SCOPED_TRACE(r.mode);
    sample_graber_callback cb;
    cb.allocate_buffers(4, 4);
    gl::texture_rectangle texture;
    const std::vector<std::uint8_t> frame(4 * 4 * 2, 128);
    EXPECT_FALSE(cb.fill_texture(texture, pixel_format_uyvy, r.mode)) << "no frame yet";
    EXPECT_EQ(cb.get_filled_arrival_us(), -1);
    for (int n = 0; n < 2; ++n) {
      const double arrival = clock.now_us();
      cb.on_sample(frame.data(), frame.size(), 0);
      clock.advance_ms(7);
      std::vector<bool> fills;
      for (std::size_t call = 0; call < r.fills.size(); ++call) fills.push_back(cb.fill_texture(texture, pixel_format_uyvy, r.mode));
      EXPECT_EQ(fills, r.fills) << "frame " << n;
      EXPECT_EQ(static_cast<double>(cb.get_filled_arrival_us()), arrival) << "frame " << n;
      EXPECT_TRUE(texture.is_valid());
      clock.advance_ms(33);
    }
  }
  timing::set_time_source(nullptr);
}

}  // namespace
}  // namespace oxel::video
