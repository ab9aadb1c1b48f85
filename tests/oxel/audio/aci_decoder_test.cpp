// The own audio files played through the simulated device: each cycle of
// the audio thread is run by the test, each tick of the device plays the
// front block of every queue.
#include "oxel/audio/aci_media_file_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "oxel/audio/audio_device_manager.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "tests/oxel/video/vci_clip_support.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::audio {
namespace {

// Sample c of frame f: distinct for every frame and channel.
float sample(std::int64_t f, int c) { return static_cast<float>(f) + 0.25f * static_cast<float>(c); }

class aci_decoder_test : public testing::Test {
 protected:
  void SetUp() override { devices()->stop_device(); }
  void TearDown() override { devices()->stop_device(); }
  static audio_device_manager* devices() { return singleton<audio_device_manager>::get_instance(); }

  // A 48 kHz stereo float pair of `frames` frames at base path `name`.
  std::string write_pair(const std::string& name, std::int64_t frames, const std::string& extra_info = "",
                         int bytes_per_frame = 4, int channels = 2, std::int64_t data_frames = -1) {
    const std::string base = folder.file(name);
    std::ofstream info(base + ".aci");
    info << "<aci_info>\n<sample_rate>\n48000\n</sample_rate>\n<channels>\n" << channels
         << "\n</channels>\n<frame_count>\n" << frames << "\n</frame_count>\n<bytes_per_frame>\n" << bytes_per_frame
         << "\n</bytes_per_frame>\n" << extra_info << "</aci_info>\n";
    std::ofstream data(base + ".acd", std::ios::binary);
    for (std::int64_t f = 0; f < (data_frames < 0 ? frames : data_frames); ++f)
      for (int c = 0; c < channels; ++c) {
        const float v = sample(f, c);
        data.write(reinterpret_cast<const char*>(&v), 4);
      }
    return base;
  }

  // Sample i of channel c of a planar float block.
  static float at(const audio_block& b, int c, std::int64_t i) {
    float v = 0;
    std::memcpy(&v, b.bytes.data() + (static_cast<std::size_t>(c) * b.frame_count + i) * 4, 4);
    return v;
  }

  // Runs one cycle and takes the block it queued off the queue by a tick.
  std::shared_ptr<audio_block> next_block(aci_media_file_decoder& d) {
    std::shared_ptr<audio_block> played;
    devices()->set_play_observer([&](const audio_device_manager::played_block& p) {
      if (p.queue == &d.get_queue()) played = p.block;
    });
    d.run_cycle();
    devices()->tick();
    devices()->set_play_observer(nullptr);
    return played;
  }

  // The frames a block holds, from channel 0 (silence: -1).
  static std::vector<std::int64_t> frames_of(const audio_block& b) {
    std::vector<std::int64_t> frames;
    for (std::int64_t i = 0; i < b.frame_count; ++i) {
      const float v = at(b, 0, i);
      frames.push_back(v == 0.0f && at(b, 1, i) == 0.0f ? -1 : static_cast<std::int64_t>(v));
      EXPECT_EQ(at(b, 1, i), v == 0.0f && frames.back() == -1 ? 0.0f : v + 0.25f) << "frame " << i;
    }
    return frames;
  }

  oxel::test::temp_folder folder;
};

TEST_F(aci_decoder_test, blocks_hold_the_file_samples_forwards_and_reversed) {
  aci_media_file_decoder d;
  ASSERT_TRUE(d.open(write_pair("pair", 1000), false));
  EXPECT_EQ(d.get_frame_rate(), 48000.0);
  EXPECT_EQ(d.get_audio_channel_count(), 2);
  d.set_volume(100.0);
  d.set_play_speed(1.0);
  EXPECT_TRUE(d.is_playing());
  devices()->start_device(48000, 64, audio_device_manager::device_clock::caller);
  auto first = next_block(d);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame_count, 64);
  EXPECT_EQ(first->source_frame_count, 64);
  for (std::int64_t i = 0; i < 64; ++i) ASSERT_EQ(at(*first, 0, i), sample(i, 0)) << i;
  auto second = next_block(d);
  ASSERT_TRUE(second);
  EXPECT_EQ(d.get_current_frame(false), 64);  // the head follows the played block
  for (std::int64_t i = 0; i < 64; ++i) ASSERT_EQ(at(*second, 1, i), sample(64 + i, 1)) << i;
  // Backwards from frame 500.
  d.set_current_frame(500, false);
  d.set_play_speed(-1.0);
  const auto reversed = next_block(d);
  ASSERT_TRUE(reversed);
  const auto frames = frames_of(*reversed);
  for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], 499 - static_cast<std::int64_t>(i)) << i;
  d.run_cycle();
  EXPECT_EQ(d.get_current_frame(false), 500 - 64);
}

TEST_F(aci_decoder_test, loop_modes_at_the_ends) {
  struct loop_case {
    const char* name;
    int mode;
    double speed;
    std::int64_t from;  // frame whose start the play head is moved to
    std::vector<std::int64_t> expected;  // the frames of two blocks of 64, -1 silence
  };
  const auto run = [](std::int64_t first, std::int64_t step, int count) {
    std::vector<std::int64_t> v;
    for (int i = 0; i < count; ++i) v.push_back(first + step * i);
    return v;
  };
  const auto join = [](std::vector<std::vector<std::int64_t>> parts) {
    std::vector<std::int64_t> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  const loop_case cases[] = {
      {"loop forwards", video::loop_mode_loop, 1.0, 960, join({run(960, 1, 40), run(0, 1, 88)})},
      {"loop backwards", video::loop_mode_loop, -1.0, 30, join({run(29, -1, 30), run(999, -1, 98)})},
      {"ping-pong at the end", video::loop_mode_ping_pong, 1.0, 960, join({run(960, 1, 40), run(999, -1, 88)})},
      {"ping-pong at the start", video::loop_mode_ping_pong, -1.0, 30, join({run(29, -1, 30), run(0, 1, 98)})},
      {"once forwards", video::loop_mode_once, 1.0, 960, join({run(960, 1, 40), std::vector<std::int64_t>(88, -1)})},
      {"once backwards", video::loop_mode_once, -1.0, 30, join({run(29, -1, 30), std::vector<std::int64_t>(98, -1)})},
  };
  devices()->start_device(48000, 64, audio_device_manager::device_clock::caller);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    aci_media_file_decoder d;
    ASSERT_TRUE(d.open(write_pair("loops", 1000), false));
    d.set_volume(100.0);
    d.set_loop_mode(c.mode);
    d.run_cycle();  // finds the device
    d.set_play_speed(c.speed);
    d.set_current_frame(c.from, false);
    // Frame 0 is silence-like in channel 0 only: keep the sample check to
    // the frames that are not all zero.
    std::vector<std::int64_t> got;
    for (int block = 0; block < 2; ++block) {
      const auto b = next_block(d);
      if (!b) {
        got.insert(got.end(), 64, -1);
        continue;
      }
      const auto frames = frames_of(*b);
      got.insert(got.end(), frames.begin(), frames.end());
    }
    // Frame 0 reads as silence by its samples (0.0 and 0.25 are not both 0).
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(aci_decoder_test, device_rate_and_speed_set_the_file_frames_of_a_block) {
  aci_media_file_decoder d;
  ASSERT_TRUE(d.open(write_pair("rate", 2000), false));
  d.set_volume(100.0);
  devices()->start_device(44100, 64, audio_device_manager::device_clock::caller);
  for (const double speed : {1.0, 2.0, 0.5}) {
    SCOPED_TRACE(speed);
    d.set_play_speed(speed);
    d.run_cycle();
    d.set_current_frame(0, false);
    const auto b = next_block(d);
    ASSERT_TRUE(b);
    const auto n = static_cast<std::int64_t>(speed * 48000.0 / 44100.0 * 64);
    EXPECT_EQ(b->source_frame_count, n);
    EXPECT_EQ(b->frame_count, 64);
    for (std::int64_t i = 0; i < 64; ++i) ASSERT_EQ(at(*b, 0, i), sample(i * n / 64, 0)) << i;
  }
  // No device: nothing is queued, the queue is emptied and a seek changes nothing.
  devices()->stop_device();
  const std::int64_t head = d.get_current_frame(false);
  EXPECT_FALSE(d.run_cycle());
  EXPECT_EQ(d.get_queue().get_queued_count(), 0u);
  d.set_current_frame(1500, false);
  EXPECT_EQ(d.get_current_frame(false), head);
}

TEST_F(aci_decoder_test, volume_scales_float_and_truncates_integer_samples) {
  // Integer samples: 1000 at volume 100 comes out 999 (0.01 in single precision is below 0.01).
  const std::string base = folder.file("ints");
  std::ofstream(base + ".aci") << "<sample_rate> 48000 </sample_rate> <channels> 1 </channels> "
                                  "<frame_count> 64 </frame_count> <bytes_per_frame> 4 </bytes_per_frame> "
                                  "<is_float> 0 </is_float>";
  {
    std::ofstream data(base + ".acd", std::ios::binary);
    for (int i = 0; i < 64; ++i) {
      const std::int32_t v = i % 2 == 0 ? 1000 : -1000;
      data.write(reinterpret_cast<const char*>(&v), 4);
    }
  }
  devices()->start_device(48000, 64, audio_device_manager::device_clock::caller);
  for (const double volume : {100.0, 50.0}) {
    aci_media_file_decoder ints;
    ASSERT_TRUE(ints.open(base, false));
    ints.set_volume(volume);
    const auto b = next_block(ints);
    ASSERT_TRUE(b);
    std::int32_t even = 0, odd = 0;
    std::memcpy(&even, b->bytes.data(), 4);
    std::memcpy(&odd, b->bytes.data() + 4, 4);
    EXPECT_EQ(even, volume == 100.0 ? 999 : 499);
    EXPECT_EQ(odd, volume == 100.0 ? -999 : -499);
  }
  aci_media_file_decoder floats;
  ASSERT_TRUE(floats.open(write_pair("half", 100), false));
  floats.set_volume(50.0);
  const auto b = next_block(floats);
  ASSERT_TRUE(b);
  EXPECT_NEAR(at(*b, 1, 10), sample(10, 1) * 0.5f, 1e-5);
}

// A closing tag out of place, or an info text that ends inside a field, is
// bad input: one warning names the info file (the record itself when the
// text is read alone), and the fields after it are read.
TEST_F(aci_decoder_test, a_closing_tag_out_of_place_is_one_warning_naming_the_info_file) {
  const std::string base = write_pair("damaged", 100, "<is_float>\n1\n</is_flt>\n");
  {
    const oxel::test::log_capture log;
    aci_media_file_decoder d;
    EXPECT_TRUE(d.open(base, false)) << "the facts before and after the fault are read";
    EXPECT_EQ(log.count(WARNING, "audio info file \"" + base +
                                     ".aci\", audio info record: the saved record has "
                                     "\"</is_flt>\" where </is_float> belongs; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
  struct row {
    const char* what;
    const char* text;
    const char* fault;
    std::uint32_t channels;  // read after the fault (0: cut before it)
  };
  const row rows[] = {
      {"a field", "<sample_rate>\n48000\n</sample_rat>\n<channels>\n2\n</channels>\n",
       "has \"</sample_rat>\" where </sample_rate> belongs", 2},
      {"a text that ends inside a field", "<sample_rate>\n48000\n", "ends before </sample_rate>", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const oxel::test::log_capture log;
    std::istringstream in(r.text);
    const aci_facts facts = read_aci_facts(in);
    EXPECT_EQ(facts.sample_rate, 48000u);
    EXPECT_EQ(facts.channels, r.channels);
    EXPECT_EQ(log.count(WARNING, std::string("audio info record: the saved record ") + r.fault + "; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  }
}

TEST_F(aci_decoder_test, overview_and_refused_info_files) {
  aci_media_file_decoder d;
  std::shared_ptr<audio_block> overview;
  bool is_float = false;
  ASSERT_TRUE(d.get_waveform(write_pair("wave", 1000, "<other>\n7\n</other>\n"), overview, is_float));
  EXPECT_TRUE(is_float);  // <is_float> absent
  ASSERT_EQ(overview->frame_count, 2);
  EXPECT_EQ(at(*overview, 0, 0), sample(0, 0));
  EXPECT_EQ(at(*overview, 0, 1), sample(441, 0));
  EXPECT_EQ(at(*overview, 1, 1), sample(441, 1));
  EXPECT_DOUBLE_EQ(d.get_duration_in_second(), 1000.0 / 48000.0);

  struct refusal {
    const char* name;
    std::string base;
  };
  const refusal cases[] = {
      {"2-byte samples", write_pair("short_samples", 100, "", 2)},
      {"too many channels", write_pair("channels", 10, "", 4, 65)},
      {"frames past the data file", write_pair("cut", 1000, "", 4, 2, 999)},
      {"no frames", write_pair("empty", 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const oxel::test::log_capture log;
    aci_media_file_decoder refused;
    EXPECT_FALSE(refused.open(c.base, false));
    EXPECT_FALSE(refused.is_open());
    EXPECT_EQ(log.count(ERROR, "Cannot open audio file : " + c.base + ".aci is not valid."), 1);
  }
  // A missing pair fails without a message.
  const oxel::test::log_capture log;
  aci_media_file_decoder missing;
  EXPECT_FALSE(missing.open(folder.file("nothing"), false));
  EXPECT_EQ(log.count(ERROR, ""), 0);
}

TEST_F(aci_decoder_test, clip_companion_resyncs_beyond_the_tolerance_and_its_thread_feeds_the_device) {
  install_companion_audio();
  const std::string clip = folder.file("clip.vci");
  ASSERT_TRUE(video::clips::write_generated_clip(clip, 8, 8, 8, 100, 25.0));
  write_pair("clip", 48000 * 4);
  devices()->start_device(48000, 64, audio_device_manager::device_clock::caller);
  video::vci_media_file_decoder v;
  ASSERT_TRUE(v.open_read_file(clip, false));
  EXPECT_TRUE(v.has_audio());
  EXPECT_FALSE(v.get_companion());
  v.set_volume(100.0);  // opens the companion
  auto* sound = dynamic_cast<aci_media_file_decoder*>(v.get_companion());
  ASSERT_TRUE(sound);
  EXPECT_TRUE(sound->is_thread_running());
  // The audio thread queues blocks for the running device.
  for (int i = 0; i < 2000 && sound->get_queue().get_queued_count() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GT(sound->get_queue().get_queued_count(), 0u);
  v.pause();
  // Frame 50 is 2 s in: the sound is moved there; 40 ms more stays within
  // 0.075 s, 80 ms is beyond it.
  v.set_current_frame(50, false);
  EXPECT_NEAR(sound->get_time(), 2.0, 0.001);
  v.set_current_frame(51, false);
  EXPECT_NEAR(sound->get_time(), 2.0, 0.001);
  v.set_current_frame(52, false);
  EXPECT_NEAR(sound->get_time(), 2.08, 0.001);
  v.close();
  EXPECT_FALSE(v.get_companion());
}

// On the device's own clock, as the program runs it, the sound plays on by
// itself: its head follows the blocks the device has played, and its queue
// never holds more than ten blocks however long it plays.
TEST_F(aci_decoder_test, on_the_devices_own_clock_the_sound_plays_on_with_a_bounded_queue) {
  const std::string base = write_pair("long", 48000 * 4);
  devices()->start_device(48000, 256);
  std::atomic<std::int64_t> heard{0};
  aci_media_file_decoder d;
  devices()->set_play_observer([&](const audio_device_manager::played_block& p) {
    if (p.queue == &d.get_queue()) heard += p.block->source_frame_count;
  });
  ASSERT_TRUE(d.open(base, true));
  d.play();
  std::size_t most_queued = 0;
  const bool played = oxel::test::eventually([&] {
    most_queued = std::max(most_queued, d.get_queue().get_queued_count());
    return d.get_time() >= 1.5;
  });
  devices()->set_play_observer(nullptr);
  const double at = d.get_time();
  d.close();
  ASSERT_TRUE(played) << "the head stayed at " << at << " s";
  EXPECT_LE(most_queued, 10u);
  // The head is what was heard, not what was read ahead.
  EXPECT_LE(at * 48000, static_cast<double>(heard.load()));
  EXPECT_GE(devices()->get_blocks_played() * 256, heard.load());
}

// The clip opens its sound only while its volume is above 0: 0 -> 50
// reopens it with its ".aci" (keeping its clock and place), 50 -> 80 only
// forwards, 0 reopens it without sound. A clip without an ".aci" file is
// reopened once when sound is first wanted, not on every change.
TEST_F(aci_decoder_test, a_clip_opens_its_sound_when_its_volume_rises_above_zero) {
  install_companion_audio();
  const std::string clip = folder.file("clip.vci");
  ASSERT_TRUE(video::clips::write_generated_clip(clip, 8, 8, 8, 100, 25.0));
  write_pair("clip", 48000);
  video::vci_media_file_decoder v;
  ASSERT_TRUE(v.open_read_file(clip, false));
  v.pause();
  v.set_volume(0.0);
  EXPECT_FALSE(v.get_companion());
  v.set_current_frame(7, false);
  v.set_volume(50.0);
  auto* sound = v.get_companion();
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->get_volume(), 50.0);
  // The reopen keeps the paused clip on its frame.
  EXPECT_FALSE(v.is_playing());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(v.get_current_frame(false), 7);
  v.set_volume(80.0);
  EXPECT_EQ(v.get_companion(), sound);
  EXPECT_EQ(sound->get_volume(), 80.0);
  EXPECT_EQ(v.get_current_frame(false), 7);  // not reopened
  v.set_volume(0.0);
  EXPECT_FALSE(v.get_companion());
  EXPECT_TRUE(v.is_open());

  const std::string silent = folder.file("silent.vci");
  ASSERT_TRUE(video::clips::write_generated_clip(silent, 8, 8, 8, 100, 25.0));
  video::vci_media_file_decoder quiet;
  ASSERT_TRUE(quiet.open_read_file(silent, false));
  quiet.pause();
  quiet.set_volume(50.0);
  quiet.set_current_frame(5, false);
  quiet.set_volume(80.0);
  EXPECT_EQ(quiet.get_current_frame(false), 5);
  EXPECT_FALSE(quiet.get_companion());
}

}  // namespace
}  // namespace oxel::audio
