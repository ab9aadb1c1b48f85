// The sound of the container files through the decoders that play them: the
// playback graph's decoder (MKV) and the source reader's decoder (MP4, MOV).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/video/dshow_media_file_decoder.h"
#include "oxel/video/wmf_media_file_decoder.h"
#include "platform/media/sound.h"
#include "tests/support/cout_capture.h"
#include "tests/support/disk_audio.h"
#include "tests/support/eventually.h"
#include "tests/support/media_clips.h"
#include "tests/support/scoped_environment.h"

namespace oxel::video {
namespace {

namespace av = platform::media;
constexpr std::int64_t second = av::media_time_per_second;
constexpr std::size_t rate = 48000;

using oxel::test::clip_with_sound;

struct decoder_case {
  const char* name;
  const char* codec;
  double tolerance;
  std::function<std::unique_ptr<media_file_decoder>()> make;
  std::function<const av::sound*(media_file_decoder&)> sound;
};

const av::sound* graph_sound(media_file_decoder& d) { return static_cast<dshow_media_file_decoder&>(d).get_sound(); }
const av::sound* reader_sound(media_file_decoder& d) { return static_cast<wmf_media_file_decoder&>(d).get_sound(); }

std::vector<decoder_case> decoder_cases() {
  return {
      {"decoder_sound.mkv", "flac", 1e-5, [] { return std::make_unique<dshow_media_file_decoder>(); }, graph_sound},
      {"decoder_sound.mp4", "aac", 1e-3, [] { return std::make_unique<wmf_media_file_decoder>(); }, reader_sound},
      {"decoder_sound.mov", "pcm_s16le", 1e-5, [] { return std::make_unique<wmf_media_file_decoder>(); },
       reader_sound},
  };
}

// Muted at open; a volume in percent gives the gain of its hundredths of a
// decibel (94 % is -600, a gain of 0.501); playing from a frame plays
// ffmpeg's decode from that frame's time.
TEST(decoder_sound, plays_from_the_sought_frame_at_the_volume_in_percent) {
  oxel::test::cout_capture quiet;
  for (const decoder_case& c : decoder_cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = clip_with_sound(c.name, c.codec);
    ASSERT_FALSE(path.empty());
    const std::vector<float> reference = oxel::test::ffmpeg_samples(path);
    ASSERT_FALSE(reference.empty());
    oxel::test::disk_audio output;
    {
      auto d = c.make();
      ASSERT_TRUE(d->open_file(path));
      EXPECT_TRUE(d->has_audio());
      EXPECT_EQ(d->get_volume(), 0.0);
      const av::sound* s = c.sound(*d);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->get_volume(), -10000);
      d->set_play_speed(0.0);
      EXPECT_FALSE(s->is_running());
      d->set_current_frame(30, true);  // 1 s at 30 frames per second
      d->set_volume(94.0);
      EXPECT_EQ(d->get_volume(), 94.0);
      EXPECT_EQ(s->get_volume(), -600);
      d->set_play_speed(1.0);
      EXPECT_TRUE(s->is_running());
      EXPECT_TRUE(oxel::test::eventually([&] { return s->get_position() >= second * 3 / 2; }));
      d->set_play_speed(0.0);
      EXPECT_FALSE(s->is_running());
    }
    const std::vector<float> heard = oxel::test::sounding_frames(output.samples());
    const double gain = av::sound::gain_of(-600);
    EXPECT_LT(oxel::test::largest_difference(heard, 0, reference, rate, rate / 2, gain), c.tolerance * gain);
  }
}

// The play speed sets the sound's rate; moves far enough move the sound.
TEST(decoder_sound, sound_follows_the_play_speed_and_moves) {
  oxel::test::cout_capture quiet;
  for (const decoder_case& c : decoder_cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = clip_with_sound(c.name, c.codec);
    ASSERT_FALSE(path.empty());
    auto d = c.make();
    ASSERT_TRUE(d->open_file(path));
    const av::sound* s = c.sound(*d);
    ASSERT_NE(s, nullptr);
    d->set_play_speed(2.0);
    EXPECT_TRUE(s->is_running());
    EXPECT_EQ(s->get_rate(), 2.0);
    d->set_play_speed(0.0);
    EXPECT_FALSE(s->is_running());
    d->set_current_frame(60, true);  // 2 s
    EXPECT_NEAR(static_cast<double>(s->get_position()) / second, 2.0, 1e-6);
    d->set_play_speed(0.5);
    EXPECT_TRUE(s->is_running());
    EXPECT_EQ(s->get_rate(), 0.5);
    d->set_play_speed(0.0);
    d->set_current_frame(15, true);
    EXPECT_NEAR(static_cast<double>(s->get_position()) / second, 0.5, 1e-6);
  }
}

// The frames of the source reader's decoder advance one per render call, so
// the show brings them back often: the sound keeps its own clock and is
// moved only when it is further from the frames than the tolerance.
TEST(decoder_sound, reader_decoder_moves_its_sound_only_beyond_the_tolerance) {
  oxel::test::cout_capture quiet;
  const std::string path = clip_with_sound("decoder_sound.mp4", "aac");
  ASSERT_FALSE(path.empty());
  wmf_media_file_decoder d;
  ASSERT_TRUE(d.open_file(path));
  const av::sound* s = d.get_sound();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(d.get_audio_channel_count(), 2);
  EXPECT_EQ(d.get_audio_sync_tolerance(), wmf_media_file_decoder::default_audio_sync_tolerance);
  d.set_current_frame(30, true);
  EXPECT_EQ(s->get_position(), second);
  d.set_current_frame(32, true);  // 67 ms away: stays
  EXPECT_EQ(s->get_position(), second);
  d.set_audio_sync_tolerance(0.05);
  d.set_current_frame(32, true);  // now beyond it
  EXPECT_NEAR(static_cast<double>(s->get_position()) / second, 32.0 / 30.0, 1e-6);
  // Backwards the clip is silent.
  d.set_play_speed(-1.0);
  EXPECT_FALSE(s->is_running());
  d.set_audio_sync_tolerance(0.0);
  EXPECT_EQ(d.get_audio_sync_tolerance(), wmf_media_file_decoder::default_audio_sync_tolerance);
  d.close_file();
  EXPECT_EQ(d.get_sound(), nullptr);
  EXPECT_FALSE(d.has_audio());
}

// Without an audio device a clip keeps its sound's transport, is heard
// nowhere, and each decoder says so once on the console.
TEST(decoder_sound, without_an_audio_device_the_clip_plays_silently_and_says_so_once) {
  oxel::test::scoped_environment driver("SDL_AUDIODRIVER", std::string("no_such_driver"));
  oxel::test::cout_capture console;
  for (const decoder_case& c : decoder_cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = clip_with_sound(c.name, c.codec);
    ASSERT_FALSE(path.empty());
    for (int round = 0; round < 2; ++round) {
      auto d = c.make();
      ASSERT_TRUE(d->open_file(path));
      d->set_volume(100.0);
      EXPECT_FALSE(av::sound::output_ready());
      EXPECT_FALSE(av::sound::output_error().empty());
      const av::sound* s = c.sound(*d);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->get_volume(), 0);
      d->set_current_frame(30, true);
      EXPECT_EQ(s->get_position(), second);
    }
  }
  const std::string text = console.text();
  for (const std::string line : {"dshow_media_file_decoder - no audio output : ",
                                 "wmf_media_file_decoder - no audio output : "}) {
    const auto first = text.find(line);
    EXPECT_NE(first, std::string::npos) << line;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace oxel::video
