// Common container files played through the player, against ffmpeg's own decode.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "oxel/media/player_impl.h"
#include "oxel/video/dshow_media_file_decoder.h"
#include "oxel/video/wmf_media_file_decoder.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/media_clips.h"

namespace oxel::media {
namespace {

using clip_gl_test = gl::test::texture_test;

// The texture's rows as the picture shows them, top row first.
std::vector<std::uint8_t> shown_rows(gl::texture& texture) {
  auto rows = gl::test::read_texture_rgba(texture);
  if (texture.get_flip()) return rows;  // stored top row first
  const int w = texture.get_width();
  const int h = texture.get_height();
  std::vector<std::uint8_t> flipped(rows.size());
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y) std::copy_n(rows.begin() + y * row, row, flipped.begin() + (h - 1 - y) * row);
  return flipped;
}

double texture_psnr(gl::texture& texture, const std::vector<std::uint8_t>& rgb24) {
  const auto shown = shown_rows(texture);
  return oxel::test::psnr_rgb(shown.data(), rgb24.data(), rgb24.size() / 3, 4, 3);
}

TEST_F(clip_gl_test, h264_mp4_plays_every_frame_in_order_and_seeks_exactly) {
  const int w = 1280, h = 720;
  const std::string path = oxel::test::media_clip(
      "h264_720p25.mp4", "-f lavfi -i testsrc2=size=1280x720:rate=25 -frames:v 250 -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(path.empty());
  oxel::test::cout_capture quiet;
  player p(true);
  ASSERT_TRUE(p.open(path));
  ASSERT_NE(dynamic_cast<video::wmf_media_file_decoder*>(p.get_decoder()), nullptr);
  EXPECT_EQ(p.get_frame_rate(), 25.0);
  EXPECT_EQ(p.get_duration_in_frame(), 250);
  EXPECT_EQ(p.get_width(), w);
  EXPECT_EQ(p.get_height(), h);

  // Paused after opening: the first render shows frame 0; playing, every
  // render advances one frame.
  oxel::test::ffmpeg_frames reference(path, w, h, "rgb24", 3);
  std::vector<std::uint8_t> expected;
  std::map<int, std::vector<std::uint8_t>> kept;
  gl::texture_rectangle target;
  double sum = 0.0;
  int frames = 0;
  while (reference.next(expected)) {
    if (frames == 1) p.set_play_speed(1.0);
    ASSERT_TRUE(p.draw_frame(target, 0, true));
    EXPECT_EQ(p.get_current_frame(false), frames);
    const double psnr = texture_psnr(target, expected);
    EXPECT_GE(psnr, 40.0) << "frame " << frames;
    sum += psnr;
    if (frames == 0 || frames == 37 || frames == 100 || frames == 249) kept[frames] = expected;
    ++frames;
  }
  ASSERT_EQ(frames, 250);
  EXPECT_GE(sum / frames, 45.0);
  EXPECT_TRUE(p.is_playing());
  // The read at the end stops the clock on the last frame.
  ASSERT_TRUE(p.draw_frame(target, 0, true));
  EXPECT_FALSE(p.is_playing());
  EXPECT_EQ(p.get_play_speed(), 0.0);
  EXPECT_GE(texture_psnr(target, kept[249]), 40.0);

  // Paused: after a seek the next render shows exactly that frame.
  for (int frame : {100, 37, 249, 0}) {
    SCOPED_TRACE(frame);
    p.seek(frame, false);
    ASSERT_TRUE(p.draw_frame(target, 0, true));
    EXPECT_EQ(p.get_current_frame(false), frame);
    EXPECT_GE(texture_psnr(target, kept[frame]), 40.0);
  }
}

// A frame asked for by its index is the frame drawn: forwards, backwards and
// again, standing or playing (the seek frame and reveal video effects, the
// particle sprites ask so).
TEST_F(clip_gl_test, an_mp4_frame_asked_for_by_its_index_is_the_one_drawn) {
  const int w = 64, h = 48;
  const std::string path = oxel::test::media_clip(
      "h264_64x48_20.mp4", "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 20 -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(path.empty());
  oxel::test::cout_capture quiet;
  oxel::test::ffmpeg_frames reference(path, w, h, "rgb24", 3);
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::vector<std::uint8_t> f; reference.next(f);) frames.push_back(f);
  ASSERT_EQ(frames.size(), 20u);
  player p(true);
  ASSERT_TRUE(p.open(path));
  ASSERT_NE(dynamic_cast<video::wmf_media_file_decoder*>(p.get_decoder()), nullptr);
  gl::texture_rectangle target;
  for (const int frame : {9, 10, 3, 3, 0, 19, 18}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(p.draw_frame(target, frame, false));
    EXPECT_EQ(p.get_current_frame(false), frame);
    EXPECT_GE(texture_psnr(target, frames[static_cast<std::size_t>(frame)]), 40.0);
  }
  // Playing, a frame away from the clock's is sought too; whatever the
  // renders' rate, a frame asked for again reads nothing more and one a few
  // frames ahead is read on to. The player's own draw moves on a frame a render.
  p.seek(2, false);
  p.set_play_speed(1.0);
  for (const int frame : {12, 12, 12, 13, 13, 16, 16, 17}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(p.draw_frame(target, frame, false));
    EXPECT_EQ(p.get_current_frame(false), frame);
    EXPECT_GE(texture_psnr(target, frames[static_cast<std::size_t>(frame)]), 40.0);
  }
  for (const int frame : {18, 19}) {
    ASSERT_TRUE(p.draw(target));
    EXPECT_EQ(p.get_current_frame(false), frame);
  }
}

TEST_F(clip_gl_test, mkv_frames_reach_the_texture_through_the_graph) {
  const int w = 320, h = 240;
  const std::string path = oxel::test::media_clip(
      "graph_320.mkv", "-f lavfi -i testsrc2=size=320x240:rate=30 -t 2 -c:v libx264 -pix_fmt yuv420p -g 10");
  ASSERT_FALSE(path.empty());
  oxel::test::cout_capture quiet;
  player p(true);
  ASSERT_TRUE(p.open(path));
  ASSERT_NE(dynamic_cast<video::dshow_media_file_decoder*>(p.get_decoder()), nullptr);
  EXPECT_EQ(p.get_duration_in_frame(), 60);
  p.pause();
  p.seek(42, false);
  gl::texture_rectangle target;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool drawn = false;
  while (!(drawn = p.draw_frame(target, 0, true)) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(drawn);
  ASSERT_EQ(target.get_width(), w);
  ASSERT_EQ(target.get_height(), h);
  oxel::test::ffmpeg_frames reference(path, w, h, "rgb24", 3);
  std::vector<std::uint8_t> expected;
  for (int i = 0; i <= 42; ++i) ASSERT_TRUE(reference.next(expected));
  EXPECT_GE(texture_psnr(target, expected), 40.0);
  // Nothing new to upload until the graph delivers again.
  EXPECT_FALSE(p.draw_frame(target, 0, true));
}

// Files whose frames arrive top row first reach the texture upright (bottom
// row first, as everything drawn in GL), so that the layer's drawing, which
// reads a texture as it lies, shows their top rows at the top.
TEST_F(clip_gl_test, top_down_frames_reach_the_texture_upright) {
  struct clip_case {
    const char* name;
    const char* codec;
  };
  const clip_case cases[] = {{"band_h264.mp4", "-c:v libx264 -pix_fmt yuv420p"},
                             {"band_animation.mov", "-c:v qtrle -pix_fmt argb"}};
  constexpr int w = 64, h = 48, band = 12;
  for (const clip_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = oxel::test::media_clip(
        c.name, std::string("-f lavfi -i color=black:size=64x48:rate=10 -vf drawbox=x=0:y=0:w=64:h=12:color=white:t=fill ") +
                    "-frames:v 2 " + c.codec);
    ASSERT_FALSE(path.empty());
    oxel::test::cout_capture quiet;
    player p(true);
    ASSERT_TRUE(p.open(path));
    gl::texture_rectangle target;
    ASSERT_TRUE(p.draw_frame(target, 0, true));
    ASSERT_EQ(target.get_width(), w);
    ASSERT_EQ(target.get_height(), h);
    EXPECT_FALSE(target.get_flip()) << "stored upright";
    const auto rows = gl::test::read_texture_rgba(target);
    const auto level = [&](int row) { return rows[(static_cast<std::size_t>(row) * w + w / 2) * 4]; };
    EXPECT_GT(level(h - 1), 240) << "the file's top row, last in the texture";
    EXPECT_GT(level(h - band + 2), 240);
    EXPECT_LT(level(h - band - 3), 16);
    EXPECT_LT(level(0), 16) << "the file's bottom row, first";
  }
}

}  // namespace
}  // namespace oxel::media
