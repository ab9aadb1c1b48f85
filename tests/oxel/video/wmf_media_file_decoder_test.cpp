#include "oxel/video/wmf_media_file_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "prores/prores_decoder.h"
#include "oxel/assert.h"
#include "tests/support/cout_capture.h"
#include "tests/support/expect_assertions.h"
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

// ProRes planes as ffmpeg decodes them (10 bits, little-endian), rounded to
// 8-bit codes held to 1..254 like the decoder's "2vuy" output.
struct prores_reference {
  int width = 0;
  int height = 0;
  int chroma_width = 0;
  std::vector<std::uint8_t> y, cb, cr;
};

prores_reference planes_of(const std::vector<std::uint8_t>& raw, int width, int height, int chroma_width) {
  prores_reference r{width, height, chroma_width, {}, {}, {}};
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  const std::size_t chroma = static_cast<std::size_t>(chroma_width) * height;
  const auto plane = [&](std::size_t first, std::size_t count) {
    std::vector<std::uint8_t> p(count);
    for (std::size_t i = 0; i < count && 2 * (first + i) + 1 < raw.size(); ++i) {
      const int v = raw[2 * (first + i)] | (raw[2 * (first + i) + 1] << 8);
      p[i] = static_cast<std::uint8_t>(std::clamp((v + 2) >> 2, 1, 254));
    }
    return p;
  };
  r.y = plane(0, luma);
  r.cb = plane(luma, chroma);
  r.cr = plane(luma + chroma, chroma);
  return r;
}

// PSNR of the decoder's "2vuy" rows against the reference: every luma sample
// and the chroma of every pair (a 4:4:4 source gives a pair its left pixel's).
double prores_psnr(const std::uint8_t* rows, int row_bytes, const prores_reference& ref) {
  double sum = 0.0;
  long count = 0;
  const int step = ref.chroma_width == ref.width ? 2 : 1;
  const auto add = [&](int a, int b) {
    sum += double(a - b) * (a - b);
    ++count;
  };
  for (int y = 0; y < ref.height; ++y) {
    const std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * row_bytes;
    for (int x = 0; x < ref.width; ++x) {
      const int pair = x / 2;
      add(row[4 * pair + 1 + 2 * (x & 1)], ref.y[static_cast<std::size_t>(y) * ref.width + x]);
      if (x % 2 == 0) {
        const std::size_t c = static_cast<std::size_t>(y) * ref.chroma_width + static_cast<std::size_t>(pair * step);
        add(row[4 * pair], ref.cb[c]);
        add(row[4 * pair + 2], ref.cr[c]);
      }
    }
  }
  const double mse = sum / double(count);
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct prores_case {
  const char* name;
  const char* options;
  const char* fourcc;
  const char* reference_format;
  bool full_chroma;
  double rgb_psnr;  // lower for 4:4:4, whose odd pixels lose their own chroma in "2vuy"
};

// ProRes samples decode into "2vuy" rows close to ffmpeg's own decode, frame
// by frame and after a seek; the picture calls hand out RGB.
TEST(wmf_media_file_decoder, prores_frames_match_ffmpegs_decode) {
  const prores_case cases[] = {
      {"prores_hq.mov", "-c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le", "apch", "yuv422p10le", false, 35.0},
      {"prores_4444.mov", "-c:v prores_ks -profile:v 4 -pix_fmt yuv444p10le", "ap4h", "yuv444p10le", true, 25.0},
  };
  constexpr int frames = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = oxel::test::media_clip(
        c.name, "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v " + std::to_string(frames) + " " + c.options);
    ASSERT_FALSE(path.empty());
    wmf_media_file_decoder d;
    d.set_decode_threads(2);
    oxel::test::cout_capture out;
    ASSERT_TRUE(d.open_file(path));
    EXPECT_NE(out.text().find("Apple ProRes detected"), std::string::npos);
    EXPECT_EQ(d.get_fourcc(), c.fourcc);
    EXPECT_EQ(d.get_decode_kind(), 3u);
    EXPECT_EQ(d.get_encoding(), encoding_prores);
    EXPECT_EQ(d.get_upload_format(), 3u);
    EXPECT_TRUE(d.is_open());
    EXPECT_EQ(d.get_width(), clip_w);
    EXPECT_EQ(d.get_height(), clip_h);
    EXPECT_EQ(d.get_frame_rate(), 10.0);
    EXPECT_EQ(d.get_duration_in_frame(), frames);
    ASSERT_NE(d.get_prores_frame(), nullptr);
    EXPECT_EQ(d.get_prores_row_bytes(), 2 * clip_w);

    const int chroma_w = c.full_chroma ? clip_w : clip_w / 2;
    oxel::test::ffmpeg_frames planes(path, clip_w, clip_h, c.reference_format, c.full_chroma ? 6 : 4);
    oxel::test::ffmpeg_frames rgba(path, clip_w, clip_h, "rgba", 4);
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> expected_rgba;
    std::vector<prores_reference> all;
    while (planes.next(raw)) {
      if (!all.empty()) d.step_forward(1);
      all.push_back(planes_of(raw, clip_w, clip_h, chroma_w));
      EXPECT_GE(prores_psnr(d.get_prores_frame(), d.get_prores_row_bytes(), all.back()), 50.0)
          << "frame " << all.size() - 1;
      ASSERT_TRUE(rgba.next(expected_rgba));
      picture<4> p;
      ASSERT_TRUE(d.get_picture_rgba(p));
      p.flip_vertical();
      EXPECT_GE(oxel::test::psnr_rgb(p.data(), expected_rgba.data(), static_cast<std::size_t>(clip_w) * clip_h, 4, 4),
                c.rgb_psnr)
          << "frame " << all.size() - 1;
    }
    ASSERT_EQ(all.size(), static_cast<std::size_t>(frames));
    d.set_current_frame(2, false);
    d.step_forward(1);
    EXPECT_EQ(d.get_current_frame(false), 2);
    EXPECT_GE(prores_psnr(d.get_prores_frame(), d.get_prores_row_bytes(), all[2]), 50.0);
    d.close_file();
    EXPECT_EQ(d.get_prores_frame(), nullptr);
    EXPECT_FALSE(d.is_open());
  }
}

// Every row of the decoder's output is padded to whole 16-pixel macroblocks:
// for the narrow widths below that is more than width x height x 3 bytes.
// The sanitizers watch the frame buffer while these decode.
TEST(wmf_media_file_decoder, narrow_prores_frames_fit_their_padded_rows) {
  const int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 18, 19, 20, 21};
  constexpr int height = 16;
  const std::filesystem::path folder = std::filesystem::current_path() / "media_clips";
  std::filesystem::create_directories(folder);
  const auto clip = [&](int w) { return (folder / ("prores_narrow_" + std::to_string(w) + ".mov")).string(); };
  const auto planes = [&](int w) { return (folder / ("prores_narrow_" + std::to_string(w) + ".yuv")).string(); };
  // Kept for the later runs in the build tree once every file reached the disk.
  const auto whole = [&] {
    for (int w : widths)
      if (!oxel::test::reached_the_disk(clip(w)) || !oxel::test::reached_the_disk(planes(w))) return false;
    return true;
  };
  // One ffmpeg run makes every clip, a second decodes them all.
  if (!whole()) {
    std::string graph = "[0]format=yuv444p10le,split=" + std::to_string(std::size(widths));
    for (int w : widths) graph += "[s" + std::to_string(w) + "]";
    for (int w : widths) {
      graph += ";[s" + std::to_string(w) + "]crop=" + std::to_string(w) + ":" + std::to_string(height) + ":0:0[o" +
               std::to_string(w) + "]";
    }
    std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=32x16:rate=10 -filter_complex '" +
                       graph + "'";
    for (int w : widths) {
      make += " -map '[o" + std::to_string(w) + "]' -frames:v 1 -c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le '" +
              clip(w) + "'";
    }
    ASSERT_EQ(std::system((make + " >/dev/null 2>&1").c_str()), 0);
    std::string decode = "ffmpeg -nostdin -loglevel error -y";
    for (int w : widths) decode += " -i '" + clip(w) + "'";
    for (std::size_t i = 0; i < std::size(widths); ++i) {
      decode += " -map " + std::to_string(i) + ":v -f rawvideo -pix_fmt yuv422p10le '" + planes(widths[i]) + "'";
    }
    ASSERT_EQ(std::system((decode + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_TRUE(whole()) << "a clip or its decode did not reach the disk (is it full?)";
  }
  for (int w : widths) {
    SCOPED_TRACE(w);
    wmf_media_file_decoder d;
    d.set_decode_threads(1);
    oxel::test::cout_capture out;
    ASSERT_TRUE(d.open_file(clip(w)));
    ASSERT_EQ(d.get_width(), w);
    const int row_bytes = d.get_prores_row_bytes();
    EXPECT_EQ(row_bytes, 2 * ((w + 15) / 16 * 16));
    EXPECT_GT(row_bytes * height, w * height * 3);
    EXPECT_EQ(out.text().find("ProRes frame not decoded"), std::string::npos);
    std::ifstream in(planes(w), std::ios::binary);
    const std::vector<std::uint8_t> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_GE(prores_psnr(d.get_prores_frame(), row_bytes, planes_of(raw, w, height, (w + 1) / 2)), 50.0);
  }
}

// Damaged ProRes samples and impossible sizes are reported, never a fault.
TEST(wmf_media_file_decoder, damaged_prores_samples_are_reported) {
  const std::string good = oxel::test::media_clip(
      "prores_damage_src.mov", "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 3 -c:v prores_ks -profile:v 0");
  ASSERT_FALSE(good.empty());
  std::ifstream in(good, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The frames sit between the "mdat" header and the movie atom's header at
  // the end: the first frame loses its size field, the others get noise.
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t mdat = text.find("mdat");
  const std::size_t moov = text.find("moov");
  ASSERT_NE(mdat, std::string::npos);
  ASSERT_NE(moov, std::string::npos);
  for (std::size_t i = mdat + 4; i < mdat + 8; ++i) bytes[i] = 0;
  for (std::size_t i = mdat + 200; i + 4 < moov; i += 5) bytes[i] = static_cast<char>(i * 131);
  oxel::test::temp_folder folder;
  const std::string damaged = folder.file("damaged_prores.mov");
  std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
  wmf_media_file_decoder d;
  d.set_decode_threads(2);
  oxel::test::cout_capture out;
  ASSERT_TRUE(d.open_file(damaged));
  EXPECT_NE(out.text().find("ProRes frame not decoded : -2"), std::string::npos) << out.text();
  d.set_play_speed(1.0);
  d.step_forward(5);
  EXPECT_FALSE(d.is_playing());
  picture<4> p;
  EXPECT_TRUE(d.get_picture_rgba(p));
  EXPECT_EQ(p.width(), clip_w);
}

// Frame numbers come from the rate read at the open, before anything asks
// for the rate, and stay on the last frame once the stream has ended.
TEST(wmf_media_file_decoder, current_frame_counts_from_the_open) {
  const std::pair<const char*, const char*> clips[] = {
      {"anim24.mov", "-c:v qtrle -pix_fmt rgb24"},
      {"h264_small.mp4", "-c:v libx264 -pix_fmt yuv420p"},
      {"prores_small.mov", "-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le"},
  };
  for (const auto& [name, codec] : clips) {
    SCOPED_TRACE(name);
    const std::string path = small_clip(name, codec);
    ASSERT_FALSE(path.empty());
    wmf_media_file_decoder d;
    oxel::test::cout_capture quiet;
    ASSERT_TRUE(d.open_file(path));
    // The stream's native size, and a source that seeks.
    int width = 1;
    int height = 1;
    EXPECT_EQ(d.get_native_frame_size(0, width, height), 0);
    EXPECT_EQ(width, clip_w);
    EXPECT_EQ(height, clip_h);
    std::uint32_t characteristics = 0;
    EXPECT_TRUE(d.get_media_source_characteristics(characteristics));
    EXPECT_EQ(characteristics, wmf_media_file_decoder::source_can_seek);
    EXPECT_EQ(d.get_current_frame(false), 0);
    d.step_forward(3);
    EXPECT_EQ(d.get_current_frame(false), 3);
    // Playing into the end pauses on the last frame, which stays the current one.
    d.set_play_speed(1.0);
    d.step_forward(12);
    EXPECT_FALSE(d.is_playing());
    EXPECT_EQ(d.get_current_frame(false), 13);
  }
}

// A move to a frame ahead reads on from where the decoder stands when the
// seek would go back to the key frame it decodes from now, else it seeks:
// either way the next read is the frame asked for, the picture the reads in
// order gave. One key frame (B frames too), then a key frame every fourth;
// the moves near the end come after the file's last packet was read.
TEST(wmf_media_file_decoder, a_move_ahead_or_back_shows_the_frame_the_reads_in_order_show) {
  constexpr int frames = 40;
  const std::pair<const char*, const char*> clips[] = {
      {"h264_40_one_key.mp4", "-c:v libx264 -pix_fmt yuv420p -bf 2 -g 100 -sc_threshold 0"},
      {"h264_40_key_of_4.mp4", "-c:v libx264 -pix_fmt yuv420p -bf 2 -g 4 -sc_threshold 0"},
  };
  for (const auto& [name, codec] : clips) {
    SCOPED_TRACE(name);
    const std::string path = oxel::test::media_clip(
        name, "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v " + std::to_string(frames) + " " + codec);
    ASSERT_FALSE(path.empty());
    oxel::test::cout_capture quiet;
    std::vector<std::vector<std::uint8_t>> in_order;
    {
      wmf_media_file_decoder d;
      ASSERT_TRUE(d.open_file(path));
      for (int frame = 0; frame < frames; ++frame) {
        if (frame > 0) d.step_forward(1);
        ASSERT_EQ(d.get_current_frame(false), frame);
        in_order.push_back(top_down_rgba(d));
        ASSERT_FALSE(in_order.back().empty());
      }
    }
    wmf_media_file_decoder d;
    ASSERT_TRUE(d.open_file(path));
    d.step_forward(2);
    // Ahead, again ahead from the frame a move left, back, ahead past key
    // frames, the next frame, the same one, then near and at the end.
    for (int frame : {5, 7, 3, 12, 13, 13, 6, 11, 30, 36, 37, 39, 39, 20}) {
      d.set_current_frame(frame, false);
      d.step_forward(1);
      EXPECT_EQ(d.get_current_frame(false), frame);
      EXPECT_EQ(top_down_rgba(d), in_order[static_cast<std::size_t>(frame)]) << "moved to frame " << frame;
    }
    // A second move before the read: the first one's frame is passed over.
    d.set_current_frame(22, false);
    d.set_current_frame(25, false);
    d.step_forward(1);
    EXPECT_EQ(d.get_current_frame(false), 25);
    EXPECT_EQ(top_down_rgba(d), in_order[25]) << "moved to frame 22, then 25";
  }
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
  // Without a file the queries report their assertion and leave the sizes.
  const std::uint64_t before = reported_assertion_count();
  {
    test::expect_assertions expected;
    int width = 7;
    int height = 9;
    EXPECT_EQ(d.get_native_frame_size(0, width, height), 0);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
    std::uint32_t characteristics = 5;
    EXPECT_TRUE(d.get_media_source_characteristics(characteristics));
    EXPECT_EQ(characteristics, 0u);
  }
  EXPECT_EQ(reported_assertion_count() - before, 2u);
}

}  // namespace
}  // namespace oxel::video
