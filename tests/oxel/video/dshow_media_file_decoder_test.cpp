#include "oxel/video/dshow_media_file_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/support/cout_capture.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"
#include "tests/support/media_clips.h"

namespace oxel::video {
namespace {

using oxel::test::eventually;

std::string mkv_clip(const std::string& name, const std::string& size, const std::string& seconds) {
  return oxel::test::media_clip(name, "-f lavfi -i testsrc2=size=" + size + ":rate=30 -t " + seconds +
                                          " -c:v libx264 -pix_fmt yuv420p -g 15");
}

// ffmpeg's decode of frame `index`, R, G, B rows bottom first like the decoder's pictures.
std::vector<std::uint8_t> reference_frame(const std::string& path, int w, int h, int index) {
  oxel::test::ffmpeg_frames frames(path, w, h, "rgb24", 3);
  std::vector<std::uint8_t> frame;
  for (int i = 0; i <= index; ++i)
    if (!frames.next(frame)) return {};
  std::vector<std::uint8_t> flipped(frame.size());
  const std::size_t row = static_cast<std::size_t>(w) * 3;
  for (int y = 0; y < h; ++y) std::copy_n(frame.begin() + y * row, row, flipped.begin() + (h - 1 - y) * row);
  return flipped;
}

TEST(dshow_media_file_decoder, ten_second_file_counts_300_frames_at_30) {
  const std::string path = mkv_clip("ten_seconds.mkv", "64x48", "10");
  ASSERT_FALSE(path.empty());
  dshow_media_file_decoder d;
  oxel::test::cout_capture quiet;
  ASSERT_TRUE(d.open_file(path));
  EXPECT_TRUE(d.is_open());
  EXPECT_TRUE(d.is_playing());
  EXPECT_EQ(d.get_play_speed(), 1.0);
  EXPECT_EQ(d.get_duration_in_frame(), 300);
  EXPECT_DOUBLE_EQ(d.get_duration_in_second(), 10.0);
  EXPECT_DOUBLE_EQ(d.get_frame_rate(), 30.0);
  EXPECT_EQ(d.get_width(), 64);
  EXPECT_EQ(d.get_height(), 48);
  EXPECT_EQ(d.get_pixel_format(), 1);
  EXPECT_FALSE(d.has_audio());
  EXPECT_EQ(d.get_graph_volume(), -10000);  // muted at open
  // Percentages into hundredths of a decibel.
  for (const auto& [percent, hundredths] : {std::pair{100.0, 0L}, {50.0, -5000L}, {0.0, -10000L}, {100.0, 0L}}) {
    d.set_volume(percent);
    EXPECT_EQ(d.get_graph_volume(), hundredths) << percent;
  }
  // Speeds: tiny ones change nothing, 0 pauses, 2 plays faster.
  d.set_play_speed(0.0005);
  EXPECT_EQ(d.get_play_speed(), 1.0);
  d.set_play_speed(0.0);
  EXPECT_FALSE(d.is_playing());
  d.set_play_speed(2.0);
  EXPECT_TRUE(d.is_playing());
  EXPECT_EQ(d.get_play_speed(), 2.0);
}

// Frames are decoded on the graph's thread; after a move the paused graph
// delivers the frame at the new position, in either delivered format.
TEST(dshow_media_file_decoder, frames_reach_the_callback_at_the_asked_position) {
  const std::string path = mkv_clip("two_seconds.mkv", "64x48", "2");
  ASSERT_FALSE(path.empty());
  for (dshow_subtype subtype : {dshow_subtype::rgb24, dshow_subtype::uyvy}) {
    SCOPED_TRACE(static_cast<int>(subtype));
    dshow_media_file_decoder d(subtype);
    oxel::test::cout_capture quiet;
    ASSERT_TRUE(d.open_file(path));
    picture<3> frame;
    ASSERT_TRUE(eventually([&] { return d.get_picture_rgb(frame); }));  // playing: frames arrive
    d.pause();
    for (int target : {17, 3, 45}) {
      SCOPED_TRACE(target);
      d.set_current_frame(target, false);
      EXPECT_EQ(d.get_current_frame(false), target);
      ASSERT_TRUE(eventually([&] { return d.get_picture_rgb(frame); }));
      const auto expected = reference_frame(path, 64, 48, target);
      ASSERT_EQ(frame.byte_count(), expected.size());
      // UYVY loses chroma detail: a looser bound than RGB.
      EXPECT_GE(oxel::test::psnr_rgb(frame.data(), expected.data(), 64 * 48, 3, 3),
                subtype == dshow_subtype::rgb24 ? 40.0 : 28.0);
      // Neighbouring frames of the pattern differ clearly.
      const auto neighbour = reference_frame(path, 64, 48, target + 1);
      EXPECT_LT(oxel::test::psnr_rgb(frame.data(), neighbour.data(), 64 * 48, 3, 3),
                oxel::test::psnr_rgb(frame.data(), expected.data(), 64 * 48, 3, 3));
    }
  }
}

TEST(dshow_media_file_decoder, end_of_file_loops_or_pauses) {
  const std::string path = mkv_clip("half_second.mkv", "64x48", "0.5");
  ASSERT_FALSE(path.empty());
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    dshow_media_file_decoder d;
    oxel::test::cout_capture quiet;
    d.set_looping(loop);
    ASSERT_TRUE(d.open_file(path));
    EXPECT_EQ(d.is_looping(), loop);
    d.set_play_speed(4.0);
    ASSERT_TRUE(eventually([&] { return d.get_position() >= 1.0; }));
    // The next round plays slowly: at four times the speed it could reach the
    // end again before the position below is read on a loaded machine.
    d.set_play_speed(0.01);
    picture<3> frame;
    d.get_picture_rgb(frame);  // the next picture call sees the end
    if (loop) {
      EXPECT_TRUE(d.is_playing());
      EXPECT_LT(d.get_position(), 1.0);
      // Frames of the next round arrive.
      ASSERT_TRUE(eventually([&] { return d.get_picture_rgb(frame); }));
    } else {
      EXPECT_FALSE(d.is_playing());
      EXPECT_TRUE(d.is_open());
    }
  }
}

TEST(dshow_media_file_decoder, failures_are_logged_and_leave_the_decoder_closed) {
  dshow_media_file_decoder d;
  oxel::test::cout_capture quiet;
  {
    oxel::test::log_capture log;
    EXPECT_FALSE(d.open_file(""));
    EXPECT_EQ(log.count(WARNING, "dshow_media_file_decoder - Cannot open file : provided file path is empty"), 1);
  }
  {
    oxel::test::log_capture log;
    EXPECT_FALSE(d.open_file("/nonexistent/clip.mkv"));
    EXPECT_EQ(log.count(ERROR, "DirectShow: RenderFile failed"), 1);
  }
  EXPECT_FALSE(d.is_open());
  EXPECT_EQ(d.get_duration_in_frame(), 0);
  EXPECT_EQ(d.get_frame_rate(), 0.0);
  picture<3> frame;
  EXPECT_FALSE(d.get_picture_rgb(frame));

  // UYVY of an odd width is delivered as it is, rows of whole pixel pairs:
  // no retry, and the picture keeps its last column.
  const std::string odd = oxel::test::media_clip(
      "odd_width_65.mkv", "-f lavfi -i testsrc2=size=64x48:rate=30 -t 0.2 -vf scale=65:48 -c:v ffv1 -pix_fmt yuv444p");
  ASSERT_FALSE(odd.empty());
  dshow_media_file_decoder uyvy(dshow_subtype::uyvy);
  oxel::test::log_capture log;
  ASSERT_TRUE(uyvy.open_file(odd));
  EXPECT_EQ(log.count(ERROR, "Retrying with RGB24"), 0);
  EXPECT_EQ(uyvy.get_wanted_subtype(), dshow_subtype::uyvy);
  EXPECT_EQ(uyvy.get_width(), 65);
  uyvy.pause();
  uyvy.set_current_frame(2, false);
  ASSERT_TRUE(eventually([&] { return uyvy.get_picture_rgb(frame); }));
  const auto expected = reference_frame(odd, 65, 48, 2);
  ASSERT_EQ(frame.byte_count(), expected.size());
  // The pattern's sharp edges lose more to 4:2:2 at this width than the 64-wide clip's.
  const double own = oxel::test::psnr_rgb(frame.data(), expected.data(), 65 * 48, 3, 3);
  EXPECT_GE(own, 22.0);
  const auto neighbour = reference_frame(odd, 65, 48, 4);
  EXPECT_LT(oxel::test::psnr_rgb(frame.data(), neighbour.data(), 65 * 48, 3, 3), own);
  // The last column on its own against the reference.
  std::vector<std::uint8_t> got_column, want_column;
  for (int y = 0; y < 48; ++y)
    for (int c = 0; c < 3; ++c) {
      got_column.push_back(frame.data()[(static_cast<std::size_t>(y) * 65 + 64) * 3 + c]);
      want_column.push_back(expected[(static_cast<std::size_t>(y) * 65 + 64) * 3 + c]);
    }
  EXPECT_GE(oxel::test::psnr_rgb(got_column.data(), want_column.data(), 48, 3, 3), 20.0);
}

TEST(dshow_media_file_decoder, pixel_format_codes_name_the_requested_subtype) {
  dshow_media_file_decoder d;
  for (int code : {1, 2, 3, 4, 5, 6, 7}) {
    d.set_pixel_format(code);
    EXPECT_EQ(d.get_pixel_format(), code);
  }
  oxel::test::log_capture log;
  d.set_pixel_format(42);
  EXPECT_EQ(d.get_pixel_format(), 7);  // kept
  EXPECT_EQ(log.count(ERROR, "Mediasubtype unknown"), 1);
}

}  // namespace
}  // namespace oxel::video
