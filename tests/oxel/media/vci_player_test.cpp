// Clips written by the own-format encoder, played back through the player.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/media/player_impl.h"
#include "oxel/timing/clock.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "oxel/video/yuv_hw_converter.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/video/vci_clip_support.h"
#include "tests/oxel/video/yuv_reference.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

constexpr int option_vci_dual_pbo = 32;

class vci_player_test : public gl::test::texture_test {
 protected:
  void TearDown() override {
    timing::set_time_source(nullptr);
    video::yuv_hw_converter::release_all_programs();
    texture_test::TearDown();
  }

  // The converter's view of a frame of a w x h clip: what it is given as its size.
  static void converted_size(int format, int w, int h, int& cw, int& ch) {
    cw = format == 11 ? h : w;
    ch = format == 11 ? w : h;
  }

  // BGR and BGRA come out exactly; the YUV layouts within one step of the plain formulas.
  static void expect_frame(gl::texture& target, int format, int w, int h, int k) {
    int cw = 0, ch = 0;
    converted_size(format, w, h, cw, ch);
    expect_pixels(target, video::clips::generated_frame(format, w, h, k), format, cw, ch, k, 1);
  }

  // The texture against the formulas applied to `frame` as a cw x ch frame,
  // every step-th pixel of every step-th row.
  static void expect_pixels(gl::texture& target, const std::vector<std::uint8_t>& frame, int format, int cw, int ch,
                            int k, int step) {
    ASSERT_EQ(target.get_width(), cw);
    ASSERT_EQ(target.get_height(), ch);
    const auto pixels = gl::test::read_texture_rgba(target);
    const bool exact = format == 1 || format == 8 || format == 9;
    const bool alpha = format == 8 || format == 10 || format == 16;
    int failures = 0;
    for (int row = 0; row < ch && failures < 3; row += step)
      for (int x = 0; x < cw && failures < 3; x += step) {
        const auto want = video::yuv_reference::reference(frame, format, cw, ch, x, row);
        for (int c = 0; c < (alpha ? 4 : 3); ++c) {
          const double expected = std::clamp(want[c], 0.0, 1.0) * 255.0;
          const int got = pixels[(static_cast<std::size_t>(row) * cw + x) * 4 + c];
          if (std::abs(got - expected) > (exact ? 0.0 : 1.0)) {
            ADD_FAILURE() << "frame " << k << " pixel (" << x << ", " << row << ") channel " << c << ": " << got
                          << " instead of " << expected;
            ++failures;
          }
        }
      }
  }

  oxel::test::temp_folder folder;
};

TEST_F(vci_player_test, every_format_plays_frame_exact_in_both_upload_modes) {
  const int w = 32, h = 48, frames = 12;
  const std::vector<int> order = {0, 1, 2, 5, 11, 3, 10, 9, 8, 4};
  for (const int format : {1, 2, 3, 8, 9, 10, 11, 16}) {
    const std::string path = folder.file("clip" + std::to_string(format) + ".vci");
    ASSERT_TRUE(video::clips::write_generated_clip(path, format, w, h, frames));
    std::vector<std::vector<std::uint8_t>> first_mode;
    for (const bool pixel_buffer : {true, false}) {
      SCOPED_TRACE(testing::Message() << "format " << format << (pixel_buffer ? ", pixel buffer" : ", memory"));
      config_singleton::set_static_menu_state(option_vci_dual_pbo, pixel_buffer);
      player p(true);
      ASSERT_TRUE(p.open(path, false, true));
      EXPECT_EQ(p.get_duration_in_frame(), frames);
      gl::texture_rectangle target;
      for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_TRUE(p.draw_frame_exact(target, order[i])) << "frame " << order[i];
        expect_frame(target, format, w, h, order[i]);
        if (HasFailure()) return;
        const auto pixels = gl::test::read_texture_rgba(target);
        if (pixel_buffer)
          first_mode.push_back(pixels);
        else
          EXPECT_EQ(pixels, first_mode[i]) << "the two modes differ at frame " << order[i];
      }
    }
  }
}

// A YV12 clip of odd sides keeps its last column and row: its chroma planes
// are half the size rounded up, as written and as read, in both upload modes.
TEST_F(vci_player_test, an_odd_sized_yv12_clip_plays_its_last_column_and_row) {
  const int w = 33, h = 17, frames = 3;
  const std::string path = folder.file("odd2.vci");
  ASSERT_TRUE(video::clips::write_generated_clip(path, 2, w, h, frames));
  for (const bool pixel_buffer : {true, false}) {
    SCOPED_TRACE(pixel_buffer ? "pixel buffer" : "memory");
    config_singleton::set_static_menu_state(option_vci_dual_pbo, pixel_buffer);
    player p(true);
    ASSERT_TRUE(p.open(path, false, true));
    gl::texture_rectangle target;
    for (int k = 0; k < frames; ++k) {
      ASSERT_TRUE(p.draw_frame_exact(target, k)) << "frame " << k;
      expect_frame(target, 2, w, h, k);
      if (HasFailure()) return;
    }
  }
}

// Full-size frames, every other one starting inside a sector, and a band of
// a UYVY frame read and shown on its own.
TEST_F(vci_player_test, full_hd_clips_and_a_band_of_lines) {
  const int w = 1920, h = 1080, frames = 3;
  for (const int format : {3, 2}) {
    const std::string path = folder.file("hd" + std::to_string(format) + ".vci");
    ASSERT_TRUE(video::clips::write_generated_clip(path, format, w, h, frames));
    for (const bool pixel_buffer : {true, false}) {
      SCOPED_TRACE(testing::Message() << "format " << format << (pixel_buffer ? ", pixel buffer" : ", memory"));
      config_singleton::set_static_menu_state(option_vci_dual_pbo, pixel_buffer);
      player p(true);
      ASSERT_TRUE(p.open(path, false, true));
      gl::texture_rectangle target;
      for (int k : {1, 0, 2}) {
        ASSERT_TRUE(p.draw_frame_exact(target, k)) << k;
        expect_pixels(target, video::clips::generated_frame(format, w, h, k), format, w, h, k, 7);
      }
      if (format != 3) continue;
      // Lines 270 to 809: 540 lines of 3840 bytes.
      p.set_visible_area(0.0, 0.25, 1.0, 0.75);
      EXPECT_EQ(p.get_height(), 540);
      gl::texture_rectangle band;
      ASSERT_TRUE(p.draw_frame_exact(band, 1));
      const auto frame = video::clips::generated_frame(3, w, h, 1);
      const std::vector<std::uint8_t> lines(frame.begin() + 270 * 3840, frame.begin() + 810 * 3840);
      expect_pixels(band, lines, 3, w, 540, 1, 5);
    }
  }
}

// BGR and BGRA clips read a band of rows as UYVY clips do: the band is the
// frame region, and only its lines are read and shown.
TEST_F(vci_player_test, bgr_and_bgra_clips_read_and_show_a_band_of_rows) {
  const int w = 40, h = 64, frames = 3;
  for (const int format : {1, 8, 3}) {
    const std::string path = folder.file("band" + std::to_string(format) + ".vci");
    ASSERT_TRUE(video::clips::write_generated_clip(path, format, w, h, frames));
    const std::size_t line = static_cast<std::size_t>(w) * (format == 1 ? 3 : format == 8 ? 4 : 2);
    for (const bool pixel_buffer : {true, false}) {
      SCOPED_TRACE(testing::Message() << "format " << format << (pixel_buffer ? ", pixel buffer" : ", memory"));
      config_singleton::set_static_menu_state(option_vci_dual_pbo, pixel_buffer);
      player p(true);
      ASSERT_TRUE(p.open(path, false, true));
      EXPECT_FALSE(p.has_frame_region());
      // Lines 16 to 47.
      p.set_visible_area(0.0, 0.25, 1.0, 0.75);
      EXPECT_TRUE(p.has_frame_region());
      EXPECT_EQ(p.get_frame_region(), (video::frame_region{w, h, w, 32, 0, 16}));
      EXPECT_EQ(p.get_width(), w);
      EXPECT_EQ(p.get_height(), 32);
      gl::texture_rectangle band;
      ASSERT_TRUE(p.draw_frame_exact(band, 1));
      const auto frame = video::clips::generated_frame(format, w, h, 1);
      const std::vector<std::uint8_t> lines(frame.begin() + static_cast<std::ptrdiff_t>(16 * line),
                                            frame.begin() + static_cast<std::ptrdiff_t>(48 * line));
      expect_pixels(band, lines, format, w, 32, 1, 1);
      // The whole frame again.
      p.set_visible_area(0.0, 0.0, 1.0, 1.0);
      EXPECT_FALSE(p.has_frame_region());
      gl::texture_rectangle whole;
      ASSERT_TRUE(p.draw_frame_exact(whole, 2));
      expect_frame(whole, format, w, h, 2);
    }
  }
}

// The frame asked for becomes the current one; the clock is kept while the
// requests stay within two frames of it, until a steady drift has filled the
// sync history: 30 requests one frame off, 15 two frames off.
TEST_F(vci_player_test, set_current_frame_moves_the_current_frame_and_re_anchors_on_drift) {
  oxel::test::fake_clock clock;
  timing::set_time_source(clock.function());
  ASSERT_TRUE(video::clips::write_generated_clip(folder.file("drift.vci"), 8, 8, 8, 100, 25.0));
  video::vci_media_file_decoder d;
  ASSERT_TRUE(d.open_read_file(folder.file("drift.vci"), false));
  d.set_play_speed(0.0);
  d.set_current_frame(50, false);
  EXPECT_EQ(d.get_current_frame(false), 50);
  EXPECT_DOUBLE_EQ(d.get_position(), 50.0 / 99.0);
  d.step_forward(2);
  EXPECT_EQ(d.get_current_frame(false), 52);
  EXPECT_DOUBLE_EQ(d.get_position(), 52.0 / 99.0);
  d.step_backward(3);
  EXPECT_EQ(d.get_current_frame(false), 49);

  struct drift_case {
    int drift;
    int requests_kept;
    int base;
  };
  for (const drift_case& c : {drift_case{1, 29, 10}, drift_case{2, 14, 40}, drift_case{3, 0, 70}}) {
    SCOPED_TRACE(testing::Message() << "drift " << c.drift);
    // A jump re-anchors at once and clears the history.
    d.set_current_frame(c.base, false);
    ASSERT_EQ(d.get_current_frame(false), c.base);
    for (int i = 0; i < c.requests_kept; ++i) {
      d.set_current_frame(c.base + c.drift, false);
      ASSERT_EQ(d.get_current_frame(false), c.base) << "request " << i + 1;
      EXPECT_DOUBLE_EQ(d.get_position(), (c.base + c.drift) / 99.0);
    }
    d.set_current_frame(c.base + c.drift, false);
    EXPECT_EQ(d.get_current_frame(false), c.base + c.drift);
  }
  // A playing clock asked for its own frame keeps running from its anchor,
  // across the loop point.
  d.set_current_frame(20, false);
  d.set_play_speed(1.0);
  for (int i = 0; i < 100; ++i) {
    clock.advance_ms(40);
    d.set_current_frame(d.get_current_frame(false), false);
  }
  EXPECT_EQ(d.get_current_frame(true), 120);
  EXPECT_EQ(d.get_current_frame(false), 20);
}

TEST_F(vci_player_test, frames_spread_over_data_files_at_unaligned_offsets) {
  // Hand-made layout: three frames of 40 x 30 BGR (3600 bytes) per data file.
  const int w = 40, h = 30, frames = 7;
  video::clips::write_info(folder.file("multi.vci"), 1, w, h, frames, 3);
  for (int file = 0; file < 3; ++file) {
    std::string bytes;
    for (int k = file * 3; k < std::min(frames, file * 3 + 3); ++k) {
      const auto frame = video::clips::generated_frame(1, w, h, k);
      bytes.append(frame.begin(), frame.end());
    }
    video::clips::write_text_file(folder.file("multi" + std::to_string(file) + ".vcd"), bytes);
  }
  for (const bool pixel_buffer : {true, false}) {
    SCOPED_TRACE(pixel_buffer ? "pixel buffer" : "memory");
    config_singleton::set_static_menu_state(option_vci_dual_pbo, pixel_buffer);
    player p(true);
    ASSERT_TRUE(p.open(folder.file("multi.vci"), false, true));
    gl::texture_rectangle target;
    for (int k : {6, 0, 4, 2, 3, 5, 1}) {
      ASSERT_TRUE(p.draw_frame_exact(target, k)) << k;
      expect_frame(target, 1, w, h, k);
    }
  }
}

// Without read ahead a pixel-buffer delivery shows the frame the previous
// call read; a forced one shows the frame asked for at once.
TEST_F(vci_player_test, pixel_buffer_without_read_ahead_shows_the_previous_read) {
  const int w = 16, h = 16;
  ASSERT_TRUE(video::clips::write_generated_clip(folder.file("late.vci"), 8, w, h, 10));
  config_singleton::set_static_menu_state(option_vci_dual_pbo, true);
  video::vci_media_file_decoder d;
  ASSERT_TRUE(d.open_read_file(folder.file("late.vci"), false));
  gl::texture_rectangle target;
  EXPECT_FALSE(d.render_frame(target, 3, false));
  EXPECT_FALSE(d.render_frame(target, 4, false));
  expect_frame(target, 8, w, h, 3);
  EXPECT_FALSE(d.render_frame(target, 6, true));
  expect_frame(target, 8, w, h, 6);
}

TEST_F(vci_player_test, playback_shows_the_frame_the_clock_designates) {
  oxel::test::fake_clock clock;
  timing::set_time_source(clock.function());
  const int w = 16, h = 16, frames = 20;
  ASSERT_TRUE(video::clips::write_generated_clip(folder.file("clock.vci"), 8, w, h, frames, 25.0));
  for (const bool pixel_buffer : {true, false}) {
    SCOPED_TRACE(pixel_buffer ? "pixel buffer" : "memory");
    config_singleton::set_static_menu_state(option_vci_dual_pbo, pixel_buffer);
    player p(true);
    ASSERT_TRUE(p.open(folder.file("clock.vci"), false, true));
    p.set_frame_blending(false);
    gl::texture_rectangle target;
    // Random access.
    p.pause();
    p.seek(13, true);
    ASSERT_TRUE(p.draw(target));
    expect_frame(target, 8, w, h, 13);
    // Forward: one frame every 40 ms, across the loop point.
    p.play();
    p.seek(17, true);
    for (int step = 0; step < 6; ++step) {
      const int expected = (17 + step) % frames;
      EXPECT_EQ(p.get_current_frame(false), expected);
      ASSERT_TRUE(p.draw(target)) << expected;
      expect_frame(target, 8, w, h, expected);
      clock.advance_ms(40);
    }
    // Backward from frame 2, across the start (the texture shows frame 2
    // already; a draw of the frame on show answers false).
    p.set_play_speed(-1.0);
    p.seek(2, true);
    EXPECT_FALSE(p.draw(target));
    expect_frame(target, 8, w, h, 2);
    clock.advance_ms(40);
    for (int step = 1; step < 5; ++step) {
      const int expected = (2 - step + frames) % frames;
      EXPECT_EQ(p.get_current_frame(false), expected);
      ASSERT_TRUE(p.draw(target)) << expected;
      expect_frame(target, 8, w, h, expected);
      clock.advance_ms(40);
    }
  }
}

}  // namespace
}  // namespace oxel::media
