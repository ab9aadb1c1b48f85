/*
 * Renders short clips through the MP4 encoder and checks the results from outside, with ffprobe
 * for the stream's properties and ffmpeg for the decoded pixels. An encoder is configured first,
 * then opened, started, fed YV12 pictures and finished or abandoned. Output grows in a file with
 * ".partial" added to its name, and the real name is filled by a successful finish, which the
 * failure tests rely on to show that an earlier render survives. Size fitting, frame rate
 * fractions, sample times and the quality scale have tests of their own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "oxel/video/zephrin_mp4_media_file_encoder.h"
#include "platform/media/sink_writer.h"
#include "platform/nvcodec/encoder_probe.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"

namespace oxel::video {
namespace {

// A bottom-up BGR frame: a diagonal gradient that moves with `index`; the
// frame `red_index` is pure red.
picture<3> bgr_frame(int width, int height, int index, int red_index = -1) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 3];
      if (index == red_index) {
        p[0] = 0, p[1] = 0, p[2] = 255;
      } else {
        // The cast wraps at 256, which puts sharp edges into the gradient: at x = 63 in frame 5
        // the sum is 252 + 40 = 292 and is stored as 36. The index shifts blue by 8 per frame, so
        // a lost or swapped frame differs from the expected one.
        p[0] = static_cast<std::uint8_t>(x * 4 + index * 8);
        p[1] = static_cast<std::uint8_t>(y * 5);
        p[2] = static_cast<std::uint8_t>(128 + (x + y) * 2);
      }
    }
  return picture<3>(width, height, std::move(bytes));
}

// What ffprobe says of the first video stream, key=value.
std::map<std::string, std::string> probe(const std::string& path) {
  // count_frames makes ffprobe decode the stream, so nb_read_frames is a true count and not a
  // header value. nw=1 drops the section lines and leaves bare key=value lines.
  const std::string command =
      "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
      "stream=codec_name,profile,level,width,height,pix_fmt,nb_read_frames,r_frame_rate -of default=nw=1 '" +
      path + "' 2>/dev/null";
  std::map<std::string, std::string> values;
  FILE* pipe = popen(command.c_str(), "r");
  // With no values the callers' at() throws and the test fails, so a missing probe cannot pass
  // unnoticed.
  if (pipe == nullptr) return values;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto eq = text.find('=');
    if (eq != std::string::npos) values[text.substr(0, eq)] = text.substr(eq + 1);
  }
  pclose(pipe);
  return values;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only configures: the caller still has to call open and start. The input size is finally set to
// the fitted output size, so no scaling is involved, and a size that is not a multiple of 8
// shrinks. 4 x 4 becomes 0 x 0, which the last failure case uses.
zephrin_mp4_media_file_encoder started_encoder(const std::string& path, int width, int height, double rate) {
  zephrin_mp4_media_file_encoder encoder;
  encoder.set_output_path(path);
  encoder.set_frame_rate(rate);
  encoder.set_input_size(width, height);
  encoder.fit_output_size(width, height);
  encoder.parameters.input_width = encoder.parameters.output_width;
  encoder.parameters.input_height = encoder.parameters.output_height;
  return encoder;
}

TEST(mp4_encoder, renders_high_profile_h264_that_decodes_back_to_its_frames) {
  ASSERT_TRUE(platform::nvcodec::is_hardware_encoder_installed());
  test::temp_folder folder;
  const std::string path = folder.file("render.mp4");
  const int w = 64, h = 48, frames = 6, red = 4;
  zephrin_mp4_media_file_encoder encoder = started_encoder(path, w, h, 25.0);
  ASSERT_TRUE(encoder.open());
  ASSERT_TRUE(encoder.start());
  std::vector<picture<3>> sent;
  for (int i = 0; i < frames; ++i) {
    picture<3> yv12;
    yv12.convert_bgr_to_yv12(bgr_frame(w, h, i, red));
    ASSERT_TRUE(encoder.write_frame(yv12));
    sent.push_back(yv12);
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "the file appears only when it is complete";
  ASSERT_TRUE(encoder.finish());
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));

  const auto info = probe(path);
  EXPECT_EQ(info.at("codec_name"), "h264");
  EXPECT_EQ(info.at("profile"), "High");
  EXPECT_EQ(info.at("level"), "51");
  EXPECT_EQ(info.at("width"), "64");
  EXPECT_EQ(info.at("height"), "48");
  EXPECT_EQ(info.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(info.at("nb_read_frames"), std::to_string(frames));
  // The rate is set as 25000/1000 and ffprobe reports it reduced.
  EXPECT_EQ(info.at("r_frame_rate"), "25/1");

  // Each decoded frame against the planes handed in (YV12: V before U).
  const std::size_t luma = static_cast<std::size_t>(w) * h, chroma = luma / 4;
  // The frame is read as raw bytes: 192 x 24 at one byte each is 4608, exactly 3072 luma bytes and
  // two chroma planes of 768. Any other shape with that product would do, but a wrong total would
  // shift each following frame.
  test::ffmpeg_frames planar(path, w * 3, h / 2, "yuv420p", 1);
  std::vector<std::uint8_t> decoded;
  for (int i = 0; i < frames; ++i) {
    ASSERT_TRUE(planar.next(decoded)) << i;
    // The decoder gives Y, U, V while the pictures sent hold Y, V, U, so the two chroma planes are
    // swapped here before comparing.
    std::vector<std::uint8_t> expected(sent[i].data(), sent[i].data() + luma);
    expected.insert(expected.end(), sent[i].data() + luma + chroma, sent[i].data() + luma + 2 * chroma);  // U
    expected.insert(expected.end(), sent[i].data() + luma, sent[i].data() + luma + chroma);               // V
    // H.264 is lossy, so the frames are held to a signal to noise ratio of 38 dB and not to
    // equality.
    EXPECT_GE(test::psnr_rgb(decoded.data(), expected.data(), expected.size() / 3, 3, 3), 38.0) << "frame " << i;
  }
  // A further frame would mean the encoder had repeated or padded something at the end.
  EXPECT_FALSE(planar.next(decoded));
  // The red frame (U 90, V 240) is among those compared: swapped chroma
  // planes would miss it by far.
  EXPECT_EQ(sent[red].data()[luma], 240);
}

TEST(mp4_encoder, output_size_fits_1080p_in_multiples_of_eight) {
  struct size_case {
    int w, h, out_w, out_h;
  };
  // Pictures too large are scaled down in proportion, smaller ones are never enlarged, and both
  // sides are then cut to multiples of 8. 1919 x 1081 scales by 1080 / 1081 to about 1917 x 1080,
  // and 1917 is cut to 1912; 1080 x 1920 gives 607.5 and so 600. A zero side makes both zero.
  const size_case cases[] = {{3840, 2160, 1920, 1080}, {1000, 1000, 1000, 1000}, {1919, 1081, 1912, 1080},
                             {1080, 1920, 600, 1080},  {64, 36, 64, 32},         {0, 100, 0, 0}};
  for (const size_case& c : cases) {
    zephrin_mp4_media_file_encoder encoder;
    const auto fitted = encoder.fit_output_size(c.w, c.h);
    EXPECT_EQ(fitted, std::make_pair(c.out_w, c.out_h)) << c.w << "x" << c.h;
    EXPECT_EQ(encoder.parameters.output_width, c.out_w);
    EXPECT_EQ(encoder.parameters.output_height, c.out_h);
  }
}

TEST(mp4_encoder, frame_rates_map_to_fractions_and_others_are_refused) {
  struct rate_case {
    double rate;
    int numerator, denominator;
  };
  // Whole rates become n x 1000 over 1000, and the broadcast rates use 1001 below, as 30000 / 1001
  // is about 29.97.
  const rate_case cases[] = {{29.97, 30000, 1001}, {25.0, 25000, 1000}, {59.94, 60000, 1001},
                             {23.976, 24000, 1001}, {60.0, 60000, 1000}, {24.0, 24000, 1000}};
  for (const rate_case& c : cases) {
    zephrin_mp4_media_file_encoder encoder;
    encoder.set_frame_rate(c.rate);
    EXPECT_EQ(encoder.parameters.frame_rate_numerator, c.numerator) << c.rate;
    EXPECT_EQ(encoder.parameters.frame_rate_denominator, c.denominator) << c.rate;
  }
  test::temp_folder folder;
  // 29.9 lies close to 29.97 and is still refused, so a rate is not pulled to the nearest known
  // one.
  for (const double refused : {29.9, 48.0}) {
    zephrin_mp4_media_file_encoder encoder;
    encoder.set_output_path(folder.file("rate.mp4"));
    encoder.fit_output_size(64, 48);
    encoder.set_input_size(64, 48);
    test::log_capture capture;
    {
      test::expect_assertions expected;
      encoder.set_frame_rate(refused);
    }
    EXPECT_EQ(capture.count(ERROR, "Unknown of invalid frame rate : "), 1) << refused;
    // The fraction left behind is a usable one, so it cannot show that the last rate was refused;
    // open has to fail by itself, or a file at 60 would be written unasked.
    EXPECT_EQ(encoder.parameters.frame_rate_numerator, 60) << "the fraction is kept";
    EXPECT_FALSE(encoder.open()) << "no file at a wrong rate";
    EXPECT_FALSE(std::filesystem::exists(folder.file("rate.mp4.partial")));
  }
}

TEST(mp4_encoder, sample_times_advance_by_the_truncated_frame_duration) {
  test::temp_folder folder;
  zephrin_mp4_media_file_encoder encoder = started_encoder(folder.file("sixty.mp4"), 16, 16, 60.0);
  // Sets the fraction directly, in place of the 60000/1000 that set_frame_rate chose.
  encoder.parameters.frame_rate_numerator = 60;
  encoder.parameters.frame_rate_denominator = 1;
  ASSERT_TRUE(encoder.open());
  ASSERT_TRUE(encoder.start());
  picture<3> yv12;
  yv12.convert_bgr_to_yv12(bgr_frame(16, 16, 0));
  ASSERT_TRUE(encoder.write_frame(yv12));
  ASSERT_TRUE(encoder.write_frame(yv12));
  // In units of 100 ns a frame lasts 10000000 / 60 = 166666.67, cut to 166666. The time stamp adds
  // up the cut value, so two frames give 333332, not the 333333 that cutting the exact sum would
  // give.
  EXPECT_EQ(encoder.get_writer()->get_sample_duration(), 166666);
  EXPECT_EQ(encoder.get_writer()->get_time_stamp(), 2 * 166666);
  EXPECT_TRUE(encoder.finish());
}

// A failed or dropped render keeps the file it would have replaced.
TEST(mp4_encoder, failures_answer_false_and_keep_an_earlier_file) {
  test::temp_folder folder;
  const std::string path = folder.file("kept.mp4");
  { std::ofstream(path) << "earlier render"; }
  picture<3> yv12;
  yv12.convert_bgr_to_yv12(bgr_frame(32, 16, 0));

  {  // A picture of another size: refused, nothing written, the job cannot end well.
    zephrin_mp4_media_file_encoder encoder = started_encoder(path, 64, 32, 25.0);
    ASSERT_TRUE(encoder.open());
    ASSERT_TRUE(encoder.start());
    test::log_capture capture;
    EXPECT_FALSE(encoder.write_frame(yv12));
    EXPECT_EQ(capture.count(ERROR, "Failed to write sample: the picture is 32x16, the input size 64x32"), 1);
    // One refused picture spoils the whole job: finish answers false, removes the partial file and
    // leaves the old one in place.
    EXPECT_FALSE(encoder.finish());
    EXPECT_EQ(file_text(path), "earlier render");
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
  }
  {  // Abandoned midway.
    zephrin_mp4_media_file_encoder encoder = started_encoder(path, 32, 16, 25.0);
    ASSERT_TRUE(encoder.open());
    ASSERT_TRUE(encoder.start());
    ASSERT_TRUE(encoder.write_frame(yv12));
    EXPECT_TRUE(std::filesystem::exists(path + ".partial"));
    encoder.abandon();
    EXPECT_EQ(file_text(path), "earlier render");
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
  }
  {  // A folder that does not exist.
    const std::string missing = folder.file("no_such_folder/render.mp4");
    zephrin_mp4_media_file_encoder encoder = started_encoder(missing, 32, 16, 25.0);
    // Opening succeeds because the output file is created by start, which is where a missing
    // folder shows.
    ASSERT_TRUE(encoder.open());
    test::log_capture capture;
    EXPECT_FALSE(encoder.start());
    EXPECT_EQ(capture.count(ERROR, "Failed to create media file: " + missing + " - is file locked? - error: "), 1);
    EXPECT_FALSE(encoder.write_frame(yv12));
  }
  {  // A size the encoder cannot take fails at open.
    zephrin_mp4_media_file_encoder encoder = started_encoder(path, 4, 4, 25.0);
    test::log_capture capture;
    EXPECT_FALSE(encoder.open());
    EXPECT_EQ(capture.count(ERROR, "Failed to set attribute size (0x0) for media type."), 1);
  }
}

TEST(mp4_encoder, quality_maps_to_a_documented_rate_factor) {
  EXPECT_DOUBLE_EQ(platform::media::quality_to_crf(80), 18.0);
  EXPECT_DOUBLE_EQ(platform::media::quality_to_crf(100), 10.0);
  EXPECT_DOUBLE_EQ(platform::media::quality_to_crf(0), 50.0);
  // The scale falls by 0.4 per point from 50, so 80 gives 50 - 32 = 18. Values above 100 count as
  // 100.
  EXPECT_DOUBLE_EQ(platform::media::quality_to_crf(150), 10.0);
}

}  // namespace
}  // namespace oxel::video
