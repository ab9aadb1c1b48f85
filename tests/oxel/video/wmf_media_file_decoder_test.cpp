#include "oxel/video/wmf_media_file_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/cout_capture.h"
#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"

namespace oxel::video {
namespace {

constexpr int clip_w = 64;
constexpr int clip_h = 48;

std::string small_clip(const std::string& name, const std::string& codec) {
  return oxel::test::media_clip(name, "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 14 " + codec);
}

// The decoder's picture (bottom row first) turned top row first, as ffmpeg writes.
std::vector<std::uint8_t> top_down_rgba(wmf_media_file_decoder& d) {
  picture<4> p;
  if (!d.get_picture_rgba(p)) return {};
  p.flip_vertical();
  return {p.data(), p.data() + p.byte_count()};
}

struct lossless_case {
  const char* name;
  const char* codec;
  unsigned kind;
  unsigned upload_format;
  unsigned bits;
  int encoding;
};

// QuickTime Animation and raw frames are decoded here from the stored
// samples: every frame must equal ffmpeg's own decode, in order.
TEST(wmf_media_file_decoder, animation_and_raw_frames_equal_ffmpegs_decode) {
  const lossless_case cases[] = {
      {"anim24.mov", "-c:v qtrle -pix_fmt rgb24", 2, 9, 24, encoding_animation},
      {"anim32.mov", "-c:v qtrle -pix_fmt argb", 2, 13, 32, encoding_animation},
      {"raw24.mov", "-c:v rawvideo -pix_fmt rgb24", 1, 9, 24, encoding_uncompressed},
      {"raw32.mov", "-c:v rawvideo -pix_fmt argb", 1, 13, 32, encoding_uncompressed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = small_clip(c.name, c.codec);
    ASSERT_FALSE(path.empty());
    wmf_media_file_decoder d;
    oxel::test::cout_capture quiet;
    ASSERT_TRUE(d.open_file(path));
    EXPECT_EQ(d.get_decode_kind(), c.kind);
    EXPECT_EQ(d.get_upload_format(), c.upload_format);
    EXPECT_EQ(d.get_bits_per_pixel(), c.bits);
    EXPECT_EQ(d.get_encoding(), c.encoding);
    EXPECT_EQ(d.get_width(), clip_w);
    EXPECT_EQ(d.get_height(), clip_h);
    EXPECT_EQ(d.get_frame_rate(), 10.0);
    EXPECT_EQ(d.get_duration_in_frame(), 14);
    oxel::test::ffmpeg_frames reference(path, clip_w, clip_h, "rgba", 4);
    std::vector<std::uint8_t> expected;
    std::vector<std::vector<std::uint8_t>> all;
    while (reference.next(expected)) {
      if (!all.empty()) d.step_forward(1);
      ASSERT_EQ(top_down_rgba(d), expected) << "frame " << all.size();
      all.push_back(expected);
    }
    ASSERT_EQ(all.size(), 14u);
    // After a seek the next read shows exactly that frame, difference
    // frames of the animation codec included.
    for (int frame : {5, 13, 1, 11}) {
      d.set_current_frame(frame, false);
      d.step_forward(1);
      EXPECT_EQ(d.get_current_frame(false), frame);
      EXPECT_EQ(top_down_rgba(d), all[frame]) << "sought frame " << frame;
    }
  }
}

TEST(wmf_media_file_decoder, cineform_frames_match_ffmpegs_decode) {
  for (const char* pix_fmt : {"yuv422p10", "gbrap12"}) {
    SCOPED_TRACE(pix_fmt);
    const std::string path =
        small_clip(std::string("cfhd_") + pix_fmt + ".mov", std::string("-c:v cfhd -pix_fmt ") + pix_fmt);
    ASSERT_FALSE(path.empty());
    wmf_media_file_decoder d;
    oxel::test::cout_capture quiet;
    ASSERT_TRUE(d.open_file(path));
    EXPECT_EQ(d.get_fourcc(), "CFHD");
    EXPECT_EQ(d.get_encoding(), encoding_cineform);
    EXPECT_EQ(d.get_width(), clip_w);
    oxel::test::ffmpeg_frames reference(path, clip_w, clip_h, "rgba", 4);
    std::vector<std::uint8_t> expected;
    int frames = 0;
    while (reference.next(expected)) {
      if (frames > 0) d.step_forward(1);
      picture<4> p;
      ASSERT_TRUE(d.get_picture_rgba(p));
      // CineForm pictures come bottom row first like the others.
      p.flip_vertical();
      EXPECT_GE(oxel::test::psnr_rgb(p.data(), expected.data(), static_cast<std::size_t>(clip_w) * clip_h, 4, 4),
                40.0)
          << "frame " << frames;
      ++frames;
    }
    EXPECT_EQ(frames, 14);
  }
}

TEST(wmf_media_file_decoder, broken_files_fail_to_open_and_leave_the_decoder_closed) {
  const std::string good = small_clip("broken_src.mov", "-c:v qtrle -pix_fmt rgb24");
  ASSERT_FALSE(good.empty());
  std::ifstream in(good, std::ios::binary);
  const std::vector<char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  oxel::test::temp_folder folder;
  const auto write = [&](const std::string& name, const std::vector<char>& bytes) {
    std::ofstream(folder.file(name), std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    return folder.file(name);
  };
  std::vector<char> garbage(5000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7919 % 251);
  const std::string cases[] = {
      folder.file("missing.mp4"),
      write("empty.mp4", {}),
      write("garbage.mp4", garbage),
      write("head.mov", std::vector<char>(whole.begin(), whole.begin() + 40)),
  };
  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    wmf_media_file_decoder d;
    oxel::test::cout_capture out;
    EXPECT_FALSE(d.open_file(path));
    EXPECT_NE(out.text().find("error : "), std::string::npos);
    EXPECT_FALSE(d.is_open());
    EXPECT_EQ(d.get_width(), 0);
    EXPECT_EQ(d.get_encoding(), -1);
    EXPECT_EQ(d.get_frame_rate(), 0.0);
    gl::texture_rectangle untouched;
    EXPECT_FALSE(d.render_current_frame(untouched));
  }
  // The movie atom sits at the end: a file cut in its frame data has no
  // index; one with damaged frame data plays to its end without a fault.
  std::vector<char> damaged = whole;
  for (std::size_t i = 100; i < damaged.size() / 2; i += 3) damaged[i] = static_cast<char>(0xa5);
  wmf_media_file_decoder d;
  oxel::test::cout_capture out;
  ASSERT_TRUE(d.open_file(write("damaged.mov", damaged)));
  d.set_play_speed(1.0);
  d.step_forward(20);
  EXPECT_FALSE(d.is_playing());  // the end of the stream stopped it
  d.close_file();
  EXPECT_EQ(d.get_width(), 0);
  EXPECT_EQ(d.get_height(), 0);
  EXPECT_EQ(d.get_encoding(), -1);
}

TEST(wmf_media_file_decoder, closed_decoder_has_its_kind_and_answers_closed_values) {
  oxel::test::temp_folder folder;
  const std::string file = folder.file("clip.mp4");
  std::ofstream(file) << "not a clip";
  wmf_media_file_decoder d;
  oxel::test::cout_capture quiet;
  EXPECT_EQ(d.get_type(), 4);
  EXPECT_FALSE(d.open_file(file));
  d.set_play_speed(2.0);
  d.set_current_frame(3, false);
  d.step_forward(2);
  EXPECT_EQ(d.get_play_speed(), 0.0);
  EXPECT_FALSE(d.is_playing());
  EXPECT_EQ(d.get_current_frame(false), 0);
  EXPECT_EQ(d.get_duration_in_frame(), 0);
  EXPECT_EQ(d.get_duration_in_second(), 0.0);
  EXPECT_EQ(d.get_pixel_format(), 1);
  EXPECT_TRUE(d.has_video());
  picture<4> rgba(2, 2);
  EXPECT_FALSE(d.get_picture_rgba(rgba));
  EXPECT_EQ(rgba.width(), 2);
}

}  // namespace
}  // namespace oxel::video
