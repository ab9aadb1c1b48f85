#include "platform/media/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/disk_audio.h"
#include "tests/support/eventually.h"
#include "tests/support/media_clips.h"

extern "C" {
#include <libavutil/error.h>
}

namespace av = platform::media;

namespace {

using oxel::test::eventually;

constexpr std::int64_t second = av::media_time_per_second;
constexpr std::size_t rate = 48000;

using oxel::test::clip_with_sound;

struct container {
  const char* name;
  const char* codec;
  double tolerance;  // largest sample difference to ffmpeg's own decode
};
const container containers[] = {
    {"sound.mp4", "aac", 1e-3},
    {"sound.mov", "pcm_s16le", 1e-5},
    {"sound.mkv", "flac", 1e-5},
};

// Runs the sound until its position reaches `until`, then pauses it; the
// position it paused at.
std::int64_t play_until(av::sound& s, std::int64_t until) {
  s.run();
  EXPECT_TRUE(eventually([&] { return s.get_position() >= until; }));
  s.pause();
  return s.get_position();
}

TEST(sound, volume_gain_is_ten_to_the_volume_over_2000) {
  for (const auto& [volume, gain] : {std::pair{0L, 1.0}, {-600L, 0.501187}, {-2000L, 0.1}, {-10000L, 1e-5},
                                     {500L, 1.0}, {-20000L, 1e-5}})
    EXPECT_NEAR(av::sound::gain_of(volume), gain, gain * 1e-5) << volume;
}

TEST(sound, file_without_sound_is_refused) {
  const std::string path = oxel::test::media_clip(
      "silent.mkv", "-f lavfi -i testsrc2=size=64x48:rate=30 -t 1 -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(path.empty());
  av::sound s;
  EXPECT_EQ(s.open(path), AVERROR_STREAM_NOT_FOUND);
  EXPECT_FALSE(s.is_open());
}

// From a position, the output plays ffmpeg's decode of the file from that
// sample on, scaled by the volume's gain, in every container.
TEST(sound, output_plays_the_decoded_samples_from_the_position_at_the_volume_gain) {
  for (const container& c : containers) {
    const std::string path = clip_with_sound(c.name, c.codec);
    ASSERT_FALSE(path.empty()) << c.name;
    const std::vector<float> reference = oxel::test::ffmpeg_samples(path);
    ASSERT_GE(reference.size(), 4 * rate * 2 - 2048) << c.name;
    // From the start too, where compressed sound begins with the encoder's priming.
    for (const auto& [volume, from] : {std::pair{0L, std::size_t{0}}, {-600L, rate}, {-2000L, rate}}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(volume) + " from " + std::to_string(from));
      oxel::test::disk_audio output;
      std::int64_t paused_at = 0;
      {
        av::sound s;
        ASSERT_EQ(s.open(path), av::ok);
        EXPECT_EQ(s.get_sample_rate(), 48000);
        EXPECT_EQ(s.get_channels(), 2);
        EXPECT_NEAR(static_cast<double>(s.get_duration()) / second, 4.0, 0.05);
        s.set_volume(volume);
        ASSERT_TRUE(av::sound::output_ready()) << av::sound::output_error();
        const std::int64_t start = static_cast<std::int64_t>(from) * second / static_cast<std::int64_t>(rate);
        s.set_position(start);
        paused_at = play_until(s, start + second / 2);
      }
      EXPECT_FALSE(av::sound::output_ready());  // the last sound closed the device
      const std::vector<float> heard = oxel::test::sounding_frames(output.samples());
      EXPECT_LT(oxel::test::largest_difference(heard, 0, reference, from, rate / 2, av::sound::gain_of(volume)),
                c.tolerance * av::sound::gain_of(volume));
      // Every frame up to the position paused at, and nothing after the pause.
      const double played = static_cast<double>(paused_at) / second * rate - static_cast<double>(from);
      EXPECT_NEAR(static_cast<double>(heard.size() / 2), played, 2.0);
    }
  }
}

TEST(sound, silent_volume_is_not_heard) {
  const std::string path = clip_with_sound("sound.mkv", "flac");
  ASSERT_FALSE(path.empty());
  oxel::test::disk_audio output;
  {
    av::sound s;
    ASSERT_EQ(s.open(path), av::ok);
    EXPECT_EQ(s.get_volume(), -10000);  // silent after open
    s.set_volume(-9999);               // joins the output, barely audible
    s.set_volume(-10000);
    play_until(s, second / 2);
  }
  const std::vector<float> out = output.samples();
  ASSERT_GT(out.size(), rate / 2);
  EXPECT_EQ(oxel::test::first_sound(out, 0, 1e-5f), out.size() / 2);
  EXPECT_LT(oxel::test::first_sound(out, 0, 1e-7f), out.size() / 2);  // scaled by 10^-5, not cut
}

// At a play rate the output is the decode played that much faster or
// slower: ffmpeg's decode taken at the rate times its sample rate, resampled.
TEST(sound, play_rate_plays_the_samples_faster_or_slower) {
  const std::string path = clip_with_sound("sound.mov", "pcm_s16le");
  ASSERT_FALSE(path.empty());
  for (const auto& [play_rate, filter] : {std::pair{2.0, "asetrate=96000"}, {0.5, "asetrate=24000"}}) {
    SCOPED_TRACE(play_rate);
    const std::vector<float> reference =
        oxel::test::ffmpeg_samples(path, std::string("atrim=start=0.5,asetpts=PTS-STARTPTS,") + filter);
    ASSERT_FALSE(reference.empty());
    oxel::test::disk_audio output;
    {
      av::sound s;
      ASSERT_EQ(s.open(path), av::ok);
      s.set_volume(0);
      ASSERT_EQ(s.set_rate(play_rate), av::ok);
      EXPECT_EQ(s.get_rate(), play_rate);
      s.set_position(second / 2);
      // 0.4 s of output.
      play_until(s, second / 2 + static_cast<std::int64_t>(0.4 * play_rate * second));
    }
    const std::vector<float> heard = oxel::test::sounding_frames(output.samples());
    EXPECT_LT(oxel::test::largest_difference(heard, 0, reference, 0, rate * 2 / 5, 1.0), 2e-3);
  }
  av::sound s;
  EXPECT_LT(s.set_rate(0.0), 0);
  EXPECT_LT(s.set_rate(65.0), 0);
}

// A pause stops the samples where they are and a run goes on from there; a
// move while running goes on from the new position.
TEST(sound, pause_and_move_while_running_continue_from_the_right_sample) {
  const std::string path = clip_with_sound("sound.mkv", "flac");
  ASSERT_FALSE(path.empty());
  const std::vector<float> reference = oxel::test::ffmpeg_samples(path);
  ASSERT_FALSE(reference.empty());
  oxel::test::disk_audio output;
  {
    av::sound s;
    ASSERT_EQ(s.open(path), av::ok);
    s.set_volume(0);
    play_until(s, second / 4);
    const std::int64_t paused_at = s.get_position();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(s.get_position(), paused_at);
    play_until(s, second / 2);
    s.run();
    s.set_position(2 * second);
    play_until(s, 2 * second + second / 4);
  }
  // The sounding stretches, without the silence of the pause and the move.
  const std::vector<float> heard = oxel::test::sounding_frames(output.samples());
  // Up to the move the samples run on from the start across the pause.
  std::size_t moved = 0;
  while (moved < rate && (moved + 1) * 2 <= heard.size() &&
         std::abs(heard[moved * 2] - reference[moved * 2]) < 1e-5 &&
         std::abs(heard[moved * 2 + 1] - reference[moved * 2 + 1]) < 1e-5)
    ++moved;
  EXPECT_GE(moved, rate / 2 - 1024);
  EXPECT_LE(moved, rate / 2 + 2048);
  EXPECT_LT(oxel::test::largest_difference(heard, moved, reference, 2 * rate, rate / 5, 1.0), 1e-5);
}

}  // namespace
