// The clip decoder's clock, frame mapping, bands, read ranges and refusals;
// none of these needs GL. Playback through the player is tested with the media area.
#include "oxel/video/vci_media_file_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/video/vci_clip_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::video {
namespace {

constexpr int option_vci_dual_pbo = 32;

class vci_decoder_test : public testing::Test {
 protected:
  void TearDown() override { config_singleton::reset_static_menu_states(); }
  std::string clip(const std::string& name) { return folder.file(name + ".vci"); }
  oxel::test::temp_folder folder;
};

TEST_F(vci_decoder_test, wrap_frame_table) {
  struct wrap_case {
    int frames, in, out, mode;
    std::int64_t f, expected;
  };
  const wrap_case cases[] = {
      {100, 10, 0, loop_mode_loop, 95, 15},    {100, 10, 0, loop_mode_loop, -1, 99},    {100, 10, 0, loop_mode_loop, -2, 98},
      {100, 10, 50, loop_mode_loop, -1, 50},
      {100, 10, 0, loop_mode_loop, 10, 20},    {100, 0, 50, loop_mode_loop, 60, 9},
      {100, 10, 0, loop_mode_once, 150, 99},   {100, 10, 0, loop_mode_once, -5, 96},
      {10, 0, 0, loop_mode_ping_pong, 9, 9},   {10, 0, 0, loop_mode_ping_pong, 10, 9},
      {10, 0, 0, loop_mode_ping_pong, 11, 9},  {10, 0, 0, loop_mode_ping_pong, 12, 9},
      {10, 0, 0, loop_mode_ping_pong, 13, 8},  {10, 0, 0, loop_mode_ping_pong_2, 13, 8},
      // Points from a stored clip state beyond the clip: no division by zero.
      {100, 100, 0, loop_mode_loop, 7, 99},    {100, 250, 0, loop_mode_ping_pong, 7, 99},
      {100, -20, 0, loop_mode_loop, 105, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, in " << c.in << ", out " << c.out << ", mode "
                                    << c.mode << ", frame " << c.f);
    clips::write_info(clip("wrap"), 1, 4, 4, c.frames, 1000);
    vci_media_file_decoder d;
    ASSERT_TRUE(d.open_read_file(clip("wrap"), false));
    d.set_loop_mode(c.mode);
    d.set_in_point(c.in);
    if (c.out > 0) d.set_out_point(c.out);
    EXPECT_EQ(d.wrap_frame(c.f, false), c.expected);
  }
}

TEST_F(vci_decoder_test, bands_and_data_file_ranges) {
  struct range_case {
    const char* name;
    int format, w, h, per_file;
    double band_start, band_length;
    std::int32_t frame;
    std::int32_t data_file;
    std::uint64_t frame_offset, frame_length;
  };
  const std::uint64_t uyvy = 1920ull * 1080 * 2;
  const range_case cases[] = {
      {"UYVY band 0.25/0.5", 3, 1920, 1080, 517, 0.25, 0.5, 0, 0, 270ull * 3840, 540ull * 3840},
      {"UYVYT band 0/0.5", 11, 1920, 1080, 517, 0.0, 0.5, 0, 0, 0, 960ull * 2160},
      {"frame 517 opens data file 1", 3, 1920, 1080, 517, 0.0, 1.0, 517, 1, 0, uyvy},
      {"frame 1033 at 516 frames", 3, 1920, 1080, 517, 0.0, 1.0, 1033, 1, 516 * uyvy, uyvy},
      {"YV12 690 per file", 2, 1920, 1080, 690, 0.0, 1.0, 691, 1, 3110400, 3110400},
      // A data file of another producer past 4 GiB: the offset keeps its high word.
      {"offset past 4 GiB", 8, 1024, 1024, 4000, 0.0, 1.0, 1500, 0, 1500ull * 4194304, 4194304},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clips::write_info(clip("bands"), c.format, c.w, c.h, 2000, c.per_file);
    vci_media_file_decoder d;
    ASSERT_TRUE(d.open_read_file(clip("bands"), false));
    d.set_read_region(c.band_start, c.band_length);
    const auto r = d.get_read_range(c.frame);
    EXPECT_EQ(r.data_file, c.data_file);
    EXPECT_EQ(r.frame_offset, c.frame_offset);
    EXPECT_EQ(r.frame_length, c.frame_length);
    // Whole sectors from the sector at or below the frame.
    EXPECT_EQ(r.offset % 4096, 0u);
    EXPECT_EQ(r.length % 4096, 0u);
    EXPECT_EQ(r.offset + r.misalignment, c.frame_offset);
    EXPECT_GE(r.length, r.misalignment + c.frame_length);
    EXPECT_LT(r.length, r.misalignment + c.frame_length + 4096);
  }
  clips::write_info(clip("bands"), 3, 1920, 1080, 10, 517);
  vci_media_file_decoder d;
  ASSERT_TRUE(d.open_read_file(clip("bands"), false));
  d.set_read_region(0.25, 0.5);
  EXPECT_EQ(d.get_height(), 540);
  EXPECT_EQ(d.get_width(), 1920);
  EXPECT_TRUE(d.has_frame_region());
  EXPECT_EQ(d.get_frame_region(), (frame_region{1920, 1080, 1920, 540, 0, 270}));
  d.set_visible_area(0.0, 0.0, 1.0, 1.0);
  EXPECT_FALSE(d.has_frame_region());
}

// The visible area picks the band of each frame that is read: columns for
// UYVYT (and wide YA16), lines for BGR, UYVY, BGRA (and tall YA16), the whole
// frame for the other formats; an area without width or height reads 1 %.
// The read range matches that of a decoder given the band directly.
TEST_F(vci_decoder_test, the_visible_area_sets_the_band_that_is_read) {
  struct area_case {
    const char* name;
    int format, w, h;
    double x0, y0, x1, y1;
    double start, length;
  };
  const area_case cases[] = {
      {"BGR lines", 1, 200, 100, 0.25, 0.5, 0.75, 1.0, 0.5, 0.5},
      {"BGRA lines", 8, 200, 100, 0.25, 0.5, 0.75, 1.0, 0.5, 0.5},
      {"UYVYT columns", 11, 200, 100, 0.25, 0.5, 0.75, 1.0, 0.25, 0.5},
      {"wide YA16 columns", 16, 200, 100, 0.5, 0.0, 1.0, 0.5, 0.5, 0.5},
      {"tall YA16 lines", 16, 100, 200, 0.0, 0.5, 0.5, 1.0, 0.5, 0.5},
      {"no width", 1, 200, 100, 0.3, 0.3, 0.3, 0.8, 0.5, 0.01},
      {"YV12 whole", 2, 200, 100, 0.25, 0.5, 0.75, 1.0, 0.0, 1.0},
      {"YA14 whole", 10, 200, 100, 0.25, 0.5, 0.75, 1.0, 0.0, 1.0},
      {"outside the frame", 1, 200, 100, 0.0, -0.5, 1.0, 2.5, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clips::write_info(clip("area"), c.format, c.w, c.h, 10, 100);
    vci_media_file_decoder d;
    ASSERT_TRUE(d.open_read_file(clip("area"), false));
    d.set_read_region(0.1, 0.2);  // a band from before
    d.set_visible_area(c.x0, c.y0, c.x1, c.y1);
    vci_media_file_decoder reference;
    ASSERT_TRUE(reference.open_read_file(clip("area"), false));
    reference.set_read_region(c.start, c.length);
    const auto got = d.get_read_range(3);
    const auto expected = reference.get_read_range(3);
    EXPECT_EQ(got.frame_offset, expected.frame_offset);
    EXPECT_EQ(got.frame_length, expected.frame_length);
  }
}

TEST_F(vci_decoder_test, refuses_clips_it_cannot_play_with_the_console_line) {
  struct refusal {
    const char* name;
    std::string text;
    const char* log_part;
  };
  const refusal cases[] = {
      {"no frames", "<vci_info>\n<vci_type>\nuncompressed\n</vci_type>\n<video_format>\n3\n</video_format>\n"
                    "<video_width>\n64\n</video_width>\n<video_height>\n64\n</video_height>\n"
                    "<frame_count>\n0\n</frame_count>\n</vci_info>\n", nullptr},
      {"unknown kind", "<vci_info>\n<vci_type>\nunknown\n</vci_type>\n</vci_info>\n", nullptr},
      {"width past the cap", "<vci_info>\n<video_format>\n8\n</video_format>\n<video_width>\n70000\n</video_width>\n"
                             "<video_height>\n70000\n</video_height>\n<frame_count>\n5\n</frame_count>\n</vci_info>\n",
       "outside 1..16384"},
      {"format without frames", "<vci_info>\n<video_format>\n12\n</video_format>\n<video_width>\n64\n</video_width>\n"
                                "<video_height>\n64\n</video_height>\n<frame_count>\n5\n</frame_count>\n</vci_info>\n",
       "cannot be stored"},
      {"h264 without decoder", "<vci_info>\n<vci_type>\nh264\n</vci_type>\n</vci_info>\n", nullptr},
      {"empty file", "", nullptr},
      {"binary noise", std::string("\x01\xff<vci_info>\n<\x00\x7f", 15), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clips::write_text_file(clip("broken"), c.text);
    oxel::test::log_capture log;
    oxel::test::cout_capture console;
    vci_media_file_decoder d;
    EXPECT_FALSE(d.open_read_file(clip("broken"), true));
    EXPECT_FALSE(d.is_open());
    EXPECT_NE(console.text().find("UNABLE TO READ VCI FILE"), std::string::npos);
    if (c.log_part) {
      EXPECT_EQ(log.count(ERROR, c.log_part), 1);
    }
  }
  // A path to nothing fails quietly.
  oxel::test::cout_capture console;
  vci_media_file_decoder d;
  EXPECT_FALSE(d.open_read_file(folder.file("absent"), true));
  EXPECT_EQ(console.text().find("UNABLE TO READ VCI FILE"), std::string::npos);
}

TEST_F(vci_decoder_test, finds_the_info_file_from_paths_without_or_inside_the_extension) {
  clips::write_info(clip("named"), 1, 4, 4, 3, 10);
  for (const std::string& path : {folder.file("named"), folder.file("named.vci"), folder.file("named.vci.extra")}) {
    SCOPED_TRACE(path);
    vci_media_file_decoder d;
    if (path.find(".extra") != std::string::npos) clips::write_text_file(path, "");
    EXPECT_TRUE(d.open_read_file(path, false));
    EXPECT_EQ(d.get_duration_in_frame(), 3);
  }
}

TEST_F(vci_decoder_test, clock_keeps_small_differences_and_reanchors_on_jumps) {
  oxel::test::fake_clock clock;
  timing::set_time_source(clock.function());
  clips::write_info(clip("clock"), 1, 4, 4, 100, 1000, 25.0);
  {
    vci_media_file_decoder d;
    ASSERT_TRUE(d.open_read_file(clip("clock"), false));
    d.set_play_speed(0.0);
    d.set_current_frame(40, true);
    EXPECT_EQ(d.get_current_frame(true), 40);
    d.set_current_frame(42, true);  // within two frames: the decoder keeps its clock
    EXPECT_EQ(d.get_current_frame(true), 40);
    d.set_current_frame(43, true);  // three away: re-anchored at once
    EXPECT_EQ(d.get_current_frame(true), 43);

    d.play();  // from the current frame: the one asked for last
    clock.advance_ms(400);  // ten frames at 25 per second
    EXPECT_EQ(d.get_current_frame(true), 53);
    d.step_forward(30);
    clock.advance_ms(200);
    EXPECT_EQ(d.get_current_frame(false), 78);

    d.stop();
    d.set_play_speed(-1.0);  // reverse from frame 0 starts at the end of the range
    EXPECT_EQ(d.get_current_frame(false), 99);
    clock.advance_ms(80);
    EXPECT_EQ(d.get_current_frame(false), 97);
  }
  timing::set_time_source(nullptr);
}

TEST_F(vci_decoder_test, missing_and_short_data_files_are_logged_and_deliver_nothing) {
  config_singleton::set_static_menu_state(option_vci_dual_pbo, false);
  const int w = 64, h = 64;  // 8192 bytes a frame, two sectors
  ASSERT_TRUE(clips::write_generated_clip(clip("short"), 8, w, h, 4));
  std::filesystem::resize_file(folder.file("short0.vcd"), 8192 * 2 + 100);
  gl::texture_rectangle never_touched;  // no frame arrives, so no GL call is made
  {
    oxel::test::log_capture log;
    vci_media_file_decoder d;
    ASSERT_TRUE(d.open_read_file(clip("short"), false));
    EXPECT_FALSE(d.render_frame(never_touched, 3, false));
    EXPECT_GE(log.count(WARNING, "end-of-file reached"), 1);
    EXPECT_FALSE(d.render_frame(never_touched, 2, false));  // cut in the middle
    EXPECT_TRUE(d.is_open());
  }
  std::filesystem::remove(folder.file("short0.vcd"));
  {
    oxel::test::log_capture log;
    vci_media_file_decoder d;
    ASSERT_TRUE(d.open_read_file(clip("short"), false));  // data files open on the first read
    EXPECT_FALSE(d.render_frame(never_touched, 0, false));
    EXPECT_EQ(log.count(WARNING, "Open read file failed"), 1);
    EXPECT_FALSE(d.is_open());
  }
  // F = 0: the clip opens but no frame is ever read.
  clips::write_info(clip("no_layout"), 8, w, h, 4, 0);
  vci_media_file_decoder d;
  ASSERT_TRUE(d.open_read_file(clip("no_layout"), false));
  EXPECT_FALSE(d.render_frame(never_touched, 1, false));
}

TEST_F(vci_decoder_test, reader_thread_fills_the_pool_ahead_and_pictures_copy_frames) {
  config_singleton::set_static_menu_state(option_vci_dual_pbo, false);
  const int w = 40, h = 30;  // 3600 bytes a frame: most frames start inside a sector
  ASSERT_TRUE(clips::write_generated_clip(clip("ahead"), 1, w, h, 20));
  vci_media_file_decoder d;
  ASSERT_TRUE(d.open_read_file(clip("ahead"), true));
  // The reader thread runs on its own: on a loaded machine it may start late.
  EXPECT_TRUE(oxel::test::eventually([&] { return d.get_frames_read() >= 5; })) << d.get_frames_read();
  for (int k : {0, 7, 13, 19}) {
    SCOPED_TRACE(k);
    picture<3> rgb;
    ASSERT_TRUE(d.get_picture_rgb(rgb, k, false));
    const auto expected = clips::generated_frame(1, w, h, k);
    ASSERT_EQ(rgb.byte_count(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rgb.data()));
  }
  picture<4> rgba;
  EXPECT_FALSE(d.get_picture_rgba(rgba, 0, false));  // not a 4-byte clip
  d.close();
  EXPECT_TRUE(d.is_finished());
}

}  // namespace
}  // namespace oxel::video
