// The audio device manager's list merges the simulated device with the sound
// devices RtAudio finds, survives a listing with none or with errors, and
// opens a sound device only when it can run, keeping what ran before
// otherwise. On a JACK server of the test's own (dummy backend) an opened
// device becomes the playback device and plays blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "oxel/audio/audio_device_manager.h"
#include "oxel/log_level.h"
#include "platform/asio/sound_device_stream.h"
#include "platform/asio/sound_devices.h"
#include "tests/support/eventually.h"
#include "tests/support/jack_dummy_server.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

using audio::audio_device_manager;
using platform::asio::sound_device;
using platform::asio::sound_device_listing;

// Both common rates are offered by default, so a test that needs a device refused for its rate
// passes its own list.
sound_device fake_device(const std::string& api, const std::string& display, const std::string& name, int outputs,
                         std::vector<int> rates = {44100, 48000}) {
  sound_device device;
  device.api = api;
  device.api_display_name = display;
  device.name = name;
  device.output_channels = outputs;
  device.sample_rates = std::move(rates);
  return device;
}

// The listing is copied into the function, so each search returns the same devices and errors and
// no real hardware is asked.
audio_device_manager::sound_device_finder finding(sound_device_listing listing) {
  return [listing] { return listing; };
}

TEST(audio_sound_devices_test, the_list_puts_the_running_simulated_device_before_the_sound_devices_found) {
  // Must exist before the manager, because the constructor already searches for devices and logs
  // the listing's errors.
  const test::log_capture log;
  audio_device_manager devices(finding({{fake_device("alsa", "ALSA", "Card A", 8),
                                          fake_device("pulse", "Pulse", "Default", 2)},
                                         {"jack: no server"}}));
  EXPECT_EQ(log.count(WARNING, "jack: no server"), 1);
  std::vector<audio_device_manager::device_description> list = devices.get_devices();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].info.manufacturer, "ALSA");
  EXPECT_EQ(list[0].info.model_name, "Card A");
  // The id joins api and name, so two apis can offer devices of the same name.
  EXPECT_EQ(list[0].info.id, "alsa:Card A");
  EXPECT_EQ(list[1].info.model_name, "Default");
  EXPECT_FALSE(list[0].playback || list[1].playback) << "a sound device not opened plays nothing";
  EXPECT_EQ(devices.get_playback_device_name(), "No Playback Device");
  EXPECT_FALSE(devices.is_any_device_running());

  // The caller clock leaves the pace of the blocks to the test, which can drive them by tick().
  devices.start_device(48000, 256, audio_device_manager::device_clock::caller);
  // The list is fetched again because the earlier one is a copy from before the start. The running
  // simulated device takes index 0 and moves the sound devices up by one.
  list = devices.get_devices();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].info.model_name, "Simulated audio device");
  EXPECT_TRUE(list[0].playback);
  EXPECT_EQ(devices.get_playback_device_name(), "Simulated audio device");
  // The simulated device, Card A, Default, and an index past the end, which gives 0.
  const int channels[] = {2, 8, 2, 0};
  for (int index = 0; index < 4; ++index) EXPECT_EQ(devices.get_channel_count(index), channels[index]) << index;
  EXPECT_EQ(devices.get_device_infos().size(), 3u);
  devices.stop_device();
}

TEST(audio_sound_devices_test, a_listing_with_no_device_or_only_errors_leaves_the_simulated_device) {
  const test::log_capture log;
  audio_device_manager devices(finding({{}, {"alsa: broken", "pulse: refused"}}));
  EXPECT_EQ(log.count(WARNING, "alsa: broken"), 1);
  EXPECT_EQ(log.count(WARNING, "pulse: refused"), 1);
  EXPECT_EQ(log.count(INFO, "No sound device found"), 1);
  // The simulated device is listed only while it runs, so before the start the list is empty.
  EXPECT_TRUE(devices.get_devices().empty());
  devices.start_device(48000, 256, audio_device_manager::device_clock::caller);
  ASSERT_EQ(devices.get_devices().size(), 1u);
  EXPECT_EQ(devices.get_playback_device_name(), "Simulated audio device");
  devices.stop_device();
}

TEST(audio_sound_devices_test, finding_devices_again_takes_the_new_listing) {
  // Counts the searches: the constructor makes the first and gets nothing, and find_devices makes
  // the second and gets the USB device.
  std::atomic<int> listings{0};
  audio_device_manager devices([&] {
    return ++listings == 1 ? sound_device_listing{} : sound_device_listing{{fake_device("alsa", "ALSA", "USB", 4)}, {}};
  });
  EXPECT_TRUE(devices.get_devices().empty());
  std::vector<io::io_device_info> found;
  devices.find_devices(found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].model_name, "USB");
  // The new listing is also what the manager keeps, not just what it hands back in found.
  EXPECT_EQ(devices.get_channel_count(0), 4);
}

TEST(audio_sound_devices_test, a_device_that_cannot_run_is_not_opened_and_the_simulated_device_plays_on) {
  audio_device_manager devices(finding({{fake_device("alsa", "ALSA", "no device of this name", 2),
                                          fake_device("alsa", "ALSA", "Card 44k", 2, {44100})},
                                         {}}));
  // Running before the attempts, so a refused open has something to keep; it also makes the fake
  // devices indexes 1 and 2.
  devices.start_device(48000, 256, audio_device_manager::device_clock::caller);
  struct refusal {
    int index;
    const char* logged;
  };
  // Indexes 0, 3 and -1 name no sound device at all. Device 1 is in the list but cannot be found
  // when it is to be opened, and device 2 offers 44100 Hz only.
  const refusal cases[] = {
      {0, "Audio device 0 is no sound device"},  // the simulated device
      {3, "Audio device 3 is no sound device"},
      {-1, "Audio device -1 is no sound device"},
      {1, "\"no device of this name\" (ALSA) cannot play at 48000 Hz in blocks of 256 frames: the device is no "
          "longer there; the simulated device plays on"},
      {2, "\"Card 44k\" (ALSA) cannot play at 48000 Hz in blocks of 256 frames: the device does not offer 48000 Hz"},
  };
  for (const refusal& c : cases) {
    // A new capture for each case, so the count of 1 belongs to this attempt alone.
    const test::log_capture log;
    EXPECT_FALSE(devices.open_device(c.index, 48000, 256)) << c.index;
    EXPECT_EQ(log.count(WARNING, c.logged), 1) << c.index;
    EXPECT_EQ(devices.get_playback_device_name(), "Simulated audio device") << c.index;
    // The simulated device must still accept a block, not just be named as the playback device.
    EXPECT_TRUE(devices.tick()) << c.index;
  }
  devices.stop_device();
}

TEST(audio_sound_devices_test, an_opened_jack_device_becomes_the_playback_device_and_plays_its_blocks) {
  test::jack_dummy_server server;
  // The server has to be up before the manager is made, because the constructor's search must find
  // its device.
  ASSERT_TRUE(server.ready()) << "the dummy JACK server did not come up:\n" << server.log();
  // Only the jack api is searched, so the sound cards of the machine running the test cannot shift
  // the indexes.
  audio_device_manager devices([] { return platform::asio::list_sound_devices({"jack"}); });
  devices.start_device(48000, 256, audio_device_manager::device_clock::caller);
  ASSERT_EQ(devices.get_devices().size(), 2u);
  EXPECT_EQ(devices.get_devices()[1].info.model_name, test::jack_dummy_server::device_name);

  const test::log_capture log;
  // 512 frames are asked for, but the device plays in blocks of 256: on JACK the server sets the
  // block size, and the manager must report the real one.
  ASSERT_TRUE(devices.open_device(1, test::jack_dummy_server::sample_rate, 512));
  EXPECT_EQ(log.count(INFO, "plays at 48000 Hz in blocks of 256 frames"), 1);
  const std::vector<audio_device_manager::device_description> list = devices.get_devices();
  // Opening succeeds before the simulated device gives way, which leaves the JACK device alone in
  // the list, now at index 0.
  ASSERT_EQ(list.size(), 1u) << "the simulated device stopped";
  EXPECT_TRUE(list[0].playback);
  EXPECT_EQ(devices.get_playback_device_name(), test::jack_dummy_server::device_name);
  EXPECT_EQ(devices.get_playback_output_channel_count(), test::jack_dummy_server::output_channels);
  EXPECT_TRUE(devices.is_any_device_running());
  EXPECT_EQ(devices.get_sample_rate(), test::jack_dummy_server::sample_rate);
  EXPECT_EQ(devices.get_buffer_size(), test::jack_dummy_server::block_frames);
  // Waiting for five more blocks than now shows that the stream keeps running and did not merely
  // start.
  const std::int64_t before = devices.get_blocks_played();
  ASSERT_TRUE(test::eventually([&] { return devices.get_blocks_played() >= before + 5; }));

  // A stream error is logged and the device stops.
  platform::asio::sound_device_stream::report_stream_error("the server went away");
  // The stop and the log line are waited for one after the other, as neither has to be there the
  // moment the report returns.
  ASSERT_TRUE(test::eventually([&] { return !devices.is_any_device_running(); }));
  EXPECT_TRUE(test::eventually([&] { return log.count(WARNING, "the server went away") == 1; }));
  EXPECT_EQ(devices.get_playback_device_name(), "No Playback Device");

  // Index 0 now, since no simulated device is running. After an error the same manager must be
  // able to open the device again.
  ASSERT_TRUE(devices.open_device(0, test::jack_dummy_server::sample_rate, 256));
  devices.stop_device();
  EXPECT_FALSE(devices.is_any_device_running());
}

// The JACK server ends (killed by its pid) while its device plays: the
// manager logs why, the device no longer plays, and nothing else comes to harm.
TEST(audio_sound_devices_test, a_jack_device_whose_server_dies_stops_with_a_warning) {
  test::jack_dummy_server server;
  ASSERT_TRUE(server.ready()) << "the dummy JACK server did not come up:\n" << server.log();
  audio_device_manager devices([] { return platform::asio::list_sound_devices({"jack"}); });
  // No simulated device is started here, so the JACK device is the only one and has index 0.
  ASSERT_EQ(devices.get_devices().size(), 1u);
  const test::log_capture log;
  ASSERT_TRUE(devices.open_device(0, test::jack_dummy_server::sample_rate, 256));
  // Blocks must be flowing before the server is killed, so that the test covers a playing stream
  // and not one still starting.
  const std::int64_t before = devices.get_blocks_played();
  ASSERT_TRUE(test::eventually([&] { return devices.get_blocks_played() >= before + 5; }));

  server.kill_now();
  ASSERT_TRUE(test::eventually([&] { return !devices.is_any_device_running(); }));
  EXPECT_TRUE(test::eventually([&] { return log.count(WARNING, "the JACK server let the stream go") == 1; }));
  EXPECT_EQ(devices.get_playback_device_name(), "No Playback Device");
  // With nothing running, the rate reads 0 and not that of the last device.
  EXPECT_EQ(devices.get_sample_rate(), 0);
  const std::int64_t at_end = devices.get_blocks_played();
  // The device is still in the manager's list, but its server is gone, so opening must fail
  // cleanly; stopping afterwards, with nothing running, must do no harm either.
  EXPECT_FALSE(devices.open_device(0, test::jack_dummy_server::sample_rate, 256));
  devices.stop_device();
  // The total stays where it was when the stream ended: it is not reset, and no late block adds to
  // it.
  EXPECT_EQ(devices.get_blocks_played(), at_end);
}

}  // namespace
}  // namespace oxel
