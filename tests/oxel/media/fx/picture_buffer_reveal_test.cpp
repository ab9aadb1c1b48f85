/*
 * Tests two effects that hold video frames: one keeps the last pictures of its input and copies
 * the newest into a corner of the output, the other loads a whole clip into a 3D texture and lets
 * the input's brightness choose the frame. Each frame k gets its own flat colour from
 * frame_colour(k), so a pixel tells which frame it came from. The clips are written by the tests
 * themselves. The planning of the volume's size is also checked on its own, without GL.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/picture_buffer_fx.h"
#include "oxel/media/fx/reveal_video_fx.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/media_clips.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

class picture_buffer_test : public test::time_fx_test {};

TEST_F(picture_buffer_test, a_smaller_buffer_drops_the_oldest_pictures_at_the_next_frame) {
  constexpr int size = 64;
  picture_buffer_fx fx;
  // Parameter 5 is the number of pictures kept; 3 and 4 are the width and height they are shrunk
  // to.
  fx.set_parameter_value(5, 10, false);
  fx.set_parameter_value(3, 20, false);
  fx.set_parameter_value(4, 30, false);
  shader_target target(size, size, false);
  // Feeds one flat frame and processes it. The input texture lives only for this call, so each run
  // has to set a new one before processing.
  const auto run = [&](int k) {
    const rect_texture input(8, 8, test::flat(8, 8, test::frame_colour(k)));
    feed(fx, input, 8, 8);
    fx.process(size, size);
  };
  for (int k = 0; k < 10; ++k) run(k);
  ASSERT_EQ(fx.get_pictures().size(), 10u);
  // Setting the parameter is not enough to shrink the buffer; the pictures go when the next frame
  // is processed, hence the extra run before the check.
  fx.set_parameter_value(5, 3, false);
  run(10);
  ASSERT_EQ(fx.get_pictures().size(), 3u);
  // Eleven frames have gone in, 0 to 10, and a buffer of three keeps the newest ones with the
  // oldest in front.
  const int kept[3] = {8, 9, 10};
  for (std::size_t i = 0; i < 3; ++i) {
    const oxel::picture<3>& p = fx.get_pictures()[i];
    ASSERT_EQ(p.width(), 20);
    ASSERT_EQ(p.height(), 30);
    const rgba_f c = test::bytes_of(test::frame_colour(kept[i]));
    EXPECT_NEAR(p.data()[0], c[2], 1.0) << "blue first, picture " << i;
    EXPECT_NEAR(p.data()[2], c[0], 1.0) << "red last, picture " << i;
  }
  // The output is the shrunk input in the lower-left corner.
  const std::vector<rgba_f> out = target.read();
  // With a corner of 20 x 30, column 19 of row 29 is the last pixel covered and column 20 the
  // first outside, which is still clear.
  EXPECT_TRUE(test::near_colour(out[29 * size + 19], test::bytes_of(test::frame_colour(10)), 1.0f));
  EXPECT_EQ(out[29 * size + 20][3], 0.0f);
  fx.release_gl_resources();
  EXPECT_TRUE(fx.get_pictures().empty());
}

TEST_F(picture_buffer_test, the_corner_copy_lands_over_the_target_and_grows_the_buffer_with_empty_pictures) {
  constexpr int size = 64;
  picture_buffer_fx fx;
  shader_target target(size, size, false);
  const rgba_f fill = {0.2f, 0.4f, 0.6f, 1.0f};
  // No input, or an invalid one: nothing is drawn or kept.
  for (int k = 0; k < 2; ++k) {
    // The fill is repeated on each pass, so that anything drawn over it would show.
    glClearColor(fill[0], fill[1], fill[2], fill[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    // The first pass has no input set at all, the second a default-made texture that is not valid.
    if (k == 1) fx.set_input(0, gl::texture_rectangle());
    fx.process(size, size);
    EXPECT_TRUE(fx.get_pictures().empty()) << k;
    EXPECT_TRUE(test::near_colour(target.read()[0], test::bytes_of(fill), 1.0f)) << k;
  }
  // The left half of the input in one colour, the right half in another.
  std::vector<rgba_f> texels = test::flat(8, 8, test::frame_colour(1));
  for (std::size_t i = 0; i < texels.size(); ++i)
    if (i % 8 >= 4) texels[i] = test::frame_colour(2);
  // The index modulo 8 is the column, so columns 4 to 7 carry the second colour. Two halves make a
  // mirrored copy visible, which one flat colour would hide.
  const rect_texture input(8, 8, texels);
  feed(fx, input, 8, 8);
  fx.process(size, size);
  // 40 x 40 by default, over what the target held.
  const std::vector<rgba_f> out = target.read();
  const rgba_f left = test::bytes_of(test::frame_colour(1));
  const rgba_f right = test::bytes_of(test::frame_colour(2));
  EXPECT_TRUE(test::near_colour(out[0], left, 1.0f));
  // Column 39 of row 39 is the corner's last pixel. The next two checks take the first pixel
  // beyond its right side and the first above its top.
  EXPECT_TRUE(test::near_colour(out[39 * size + 39], right, 1.0f));
  EXPECT_TRUE(test::near_colour(out[40], test::bytes_of(fill), 1.0f));
  EXPECT_TRUE(test::near_colour(out[40 * size], test::bytes_of(fill), 1.0f));
  ASSERT_EQ(fx.get_pictures().size(), 1u);
  const oxel::picture<3>& p = fx.get_pictures().back();
  ASSERT_EQ(p.width(), 40);
  ASSERT_EQ(p.height(), 40);
  // This is byte (39 * 40 + 39) * 3 = 4797, the last pixel of a 40 x 40 picture whose rows follow
  // each other without padding.
  const std::size_t top_right = (39 * 40 + 39) * 3;
  EXPECT_NEAR(p.data()[0], left[2], 1.0) << "blue first";
  EXPECT_NEAR(p.data()[top_right], right[2], 1.0);
  EXPECT_NEAR(p.data()[top_right + 2], right[0], 1.0);

  // A larger buffer gets empty pictures on the newest side; the oldest one
  // then takes the new frame.
  fx.set_parameter_value(5, 2, false);
  fx.process(size, size);
  ASSERT_EQ(fx.get_pictures().size(), 2u);
  // The widths below can be traced from the single picture: growing to two gives 40, 0 and the new
  // frame replaces the oldest, leaving 0, 40. Growing to four gives 0, 40, 0, 0, and the next
  // frame replaces the front again and goes to the back: 40, 0, 0, 40.
  fx.set_parameter_value(5, 4, false);
  fx.process(size, size);
  ASSERT_EQ(fx.get_pictures().size(), 4u);
  std::vector<int> widths;
  for (const oxel::picture<3>& kept : fx.get_pictures()) widths.push_back(kept.width());
  EXPECT_EQ(widths, (std::vector<int>{40, 0, 0, 40}));

  // A picture larger than the target is kept to the target's size.
  fx.set_parameter_value(3, 100, false);
  shader_target small(32, 32, false);
  // The wanted 100 x 40 exceeds the 32 x 32 target on both sides, so both are cut.
  fx.process(32, 32);
  EXPECT_EQ(fx.get_pictures().back().width(), 32);
  EXPECT_EQ(fx.get_pictures().back().height(), 32);
  fx.release_gl_resources();
}

// Writes a clip whose frame k is flat frame_colour(k), in blue-green-red bytes.
bool write_clip(const std::string& path, int width, int height, int frames) {
  // Failures come back as false instead of being asserted here, so that the caller's ASSERT_TRUE
  // ends the test itself and not just this helper.
  video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, 1)) return false;
  encoder.set_frame_rate(25.0);
  encoder.set_expected_frame_count(frames);
  encoder.set_source_size(width, height);
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width * height * 3));
  for (int k = 0; k < frames; ++k) {
    const rgba_f c = test::bytes_of(test::frame_colour(k));
    // Each step of 3 is one pixel. The cast drops any fraction of the colour, which the tolerance
    // of the later comparison covers.
    for (std::size_t i = 0; i < bgr.size(); i += 3) {
      bgr[i] = static_cast<std::uint8_t>(c[2]);
      bgr[i + 1] = static_cast<std::uint8_t>(c[1]);
      bgr[i + 2] = static_cast<std::uint8_t>(c[0]);
    }
    if (!encoder.write_frame(width, height, bgr.data(), 0, false)) return false;
  }
  encoder.close();
  return true;
}

class reveal_video_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // Leaves after a failed base SetUp, before any shader is loaded or folder made.
    if (HasFatalFailure()) return;
    reveal_video_fx::load_shaders();
    std::filesystem::create_directories("reveal");
  }
  void TearDown() override {
    // The folder goes even if a test failed halfway, so clips do not carry over into the next
    // test.
    std::filesystem::remove_all("reveal");
    time_fx_test::TearDown();
  }
};

TEST_F(reveal_video_test, the_budget_scales_the_volume_and_names_the_percentage) {
  ASSERT_TRUE(write_clip("reveal/clip.vci", 640, 480, 100));
  reveal_video_fx fx;
  {
    // The capture ends with this block, so the one further down counts only the warnings of the
    // second load.
    const oxel::test::log_capture log;
    fx.set_parameter_string(1, "reveal/clip.vci", true);
    EXPECT_EQ(log.count(WARNING, "exceed memory budget"), 0);
  }
  // 640 x 480 x 3 bytes x 100 frames are 92.16 million bytes, which the default budget holds, so
  // the clip keeps its full size.
  EXPECT_EQ(fx.get_video_volume().get_width(), 640);
  EXPECT_EQ(fx.get_video_volume().get_height(), 480);
  EXPECT_EQ(fx.get_video_volume().get_depth(), 100);
  EXPECT_EQ(fx.get_last_scale(), 1.0);

  // The input's brightness picks the frame: black the first, white the last.
  for (const auto& [grey, frame] : {std::pair{0.0f, 0}, std::pair{1.0f, 99}}) {
    // Black and white hit the two ends of the volume. White must give frame 99 and neither wrap
    // round to frame 0 nor blend with it.
    const rect_texture mask(4, 4, test::flat(4, 4, {grey, grey, grey, 1}));
    feed(fx, mask, 4, 4);
    shader_target target(4, 4, false);
    fx.process(4, 4);
    const rgba_f got = target.read()[5];
    const rgba_f want = test::bytes_of(test::frame_colour(frame));
    EXPECT_TRUE(test::near_colour(got, want, 2.0f))
        << "grey " << grey << ": " << got[0] << " " << got[1] << " " << got[2] << " " << got[3] << " for " << want[0]
        << " " << want[1] << " " << want[2];
  }

  const oxel::test::log_capture log;
  // The budget counts 2^20 bytes per MB, and the scale applies to both sides, so it is a square
  // root: sqrt(52428800 / 92160000) = 0.754. The warning says 75%, the width becomes 640 * 0.754
  // cut down to 482, and no frame is dropped.
  fx.set_parameter_value(2, 50, true);
  EXPECT_EQ(log.count(WARNING, "Downscaling to 75% of its original size."), 1);
  EXPECT_EQ(fx.get_video_volume().get_width(), static_cast<int>(640 * fx.get_last_scale()));
  EXPECT_EQ(fx.get_video_volume().get_width(), 482);
  EXPECT_EQ(fx.get_video_volume().get_depth(), 100);
  fx.release_gl_resources();
}

TEST_F(reveal_video_test, a_small_budget_loads_every_frame_at_one_reduced_size) {
  ASSERT_TRUE(write_clip("reveal/budget.vci", 320, 240, 25));
  reveal_video_fx fx;
  // Set without notify, before the file is named, so that the first load already works with it.
  // sqrt(2097152 / 5760000) is 0.6034, which gives 193.09 and 144.8, cut to 193 x 144.
  fx.set_parameter_value(2, 2, false);  // 2 MB for 5.76 MB of frames
  const oxel::test::log_capture log;
  fx.set_parameter_string(1, "reveal/budget.vci", true);
  EXPECT_EQ(log.count(WARNING, "Video file reveal/budget.vci exceed memory budget. Downscaling to 60% of its original size."),
            1);
  EXPECT_EQ(fx.get_video_volume().get_width(), 193);
  EXPECT_EQ(fx.get_video_volume().get_height(), 144);
  EXPECT_EQ(fx.get_video_volume().get_depth(), 25);
  fx.release_gl_resources();
}

TEST_F(reveal_video_test, a_missing_file_is_logged_and_the_old_volume_stays) {
  ASSERT_TRUE(write_clip("reveal/small.vci", 16, 8, 4));
  reveal_video_fx fx;
  fx.set_parameter_string(1, "reveal/small.vci", true);
  ASSERT_TRUE(fx.get_video_volume().is_valid());
  const GLuint before = fx.get_video_volume().get_id();
  const oxel::test::log_capture log;
  // The name is taken over even though the file does not open; the texture, by its id and depth,
  // remains that of the first clip. The saved form below therefore carries the name of the missing
  // file.
  fx.set_parameter_string(1, "reveal/none.vci", true);
  EXPECT_EQ(log.count(WARNING, "Could not open video file reveal/none.vci"), 1);
  EXPECT_EQ(fx.get_video_volume().get_id(), before);
  EXPECT_EQ(fx.get_video_volume().get_depth(), 4);

  // The saved form names the file and the budget, and loads the video again.
  std::ostringstream out;
  fx.write(out);
  reveal_video_fx back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(back.video_filename, "reveal/none.vci");
  EXPECT_EQ(back.get_parameter(1).s_value, "reveal/none.vci");
  fx.release_gl_resources();
}

TEST_F(reveal_video_test, an_encoded_clip_loads_frame_by_frame_in_order) {
  // Ten flat frames, red rising by 25 per frame, green falling, losslessly encoded.
  const std::string clip = oxel::test::media_clip(
      "reveal_ramp.mp4",
      "-f lavfi -i color=c=black:s=32x32:r=25 -vf \"geq=r='20+N*22':g='230-N*22':b=128\" -frames:v 10 "
      "-c:v libx264 -qp 0 -pix_fmt yuv444p");
  // Without the clip there is nothing to load, so the test stops here with a reason.
  ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
  reveal_video_fx fx;
  fx.set_parameter_string(1, clip, true);
  ASSERT_EQ(fx.get_video_volume().get_depth(), 10);
  for (int k = 0; k < 10; ++k) {
    // The grey that reads the middle of slice k.
    const float g = std::round(255.0f * (static_cast<float>(k) + 0.5f) / 10.0f) / 255.0f;
    // For frame 3 the grey is 255 * 0.35 = 89.25, rounded to 89. Then 89 / 255 * 10 = 3.49 still
    // falls inside slice 3.
    const rect_texture mask(4, 4, test::flat(4, 4, {g, g, g, 1}));
    feed(fx, mask, 4, 4);
    shader_target target(4, 4, false);
    fx.process(4, 4);
    const rgba_f got = target.read()[5];
    // Frame 3 should give red 86 and green 164. Neighbouring frames lie 22 apart, so a tolerance
    // of 6 allows for the colour conversion but still catches a clip that is one frame off.
    EXPECT_NEAR(got[0], 20 + 22 * k, 6.0f) << "frame " << k;
    EXPECT_NEAR(got[1], 230 - 22 * k, 6.0f) << "frame " << k;
  }
  fx.release_gl_resources();
}

TEST(reveal_video_plan, the_frames_and_sides_stay_within_the_3d_limit) {
  struct row {
    std::int64_t w, h, n;
    double budget_mb;
    double scale;
    std::int64_t frames;
    bool warned;
  };
  const row rows[] = {
      {640, 480, 100, 1024, 1.0, 100, false},
      {640, 480, 3000, 1e9, 1.0, 2048, false},
      {4096, 1024, 10, 1e9, 0.5, 10, true},
      {1920, 1080, 1000, 1024, 0.41546, 1000, true},
      {1920, 1080, 250, 1024, 0.83092, 250, true},  // 10 s at 25 fps: 83 %
  };
  for (const row& r : rows) {
    // The limit of 2048 holds for each dimension. 3000 frames are cut to 2048 without a warning,
    // while a width of 4096 halves both sides and does warn, even with budget to spare. For 1000
    // full HD frames the scale is sqrt(1073741824 / 6220800000) = 0.41546; a quarter of the frames
    // doubles it.
    const detail::volume_plan plan = detail::plan_video_volume(r.w, r.h, r.n, r.budget_mb, 2048);
    EXPECT_NEAR(plan.scale, r.scale, 1e-4) << r.w << "x" << r.h << "x" << r.n;
    EXPECT_EQ(plan.frames, r.frames);
    EXPECT_EQ(plan.over_budget, r.warned);
  }
}

}  // namespace
}  // namespace oxel::media::fx
