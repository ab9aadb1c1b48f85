// The sound devices through RtAudio: the listing survives APIs that fail and
// machines without sound hardware; a stream refuses what its device cannot
// do with a reason. On a JACK server of the test's own, with its dummy
// backend, a stream plays blocks through the block handler like the simulated
// device and none follows stop; a stream error, or the server going away,
// closes the stream once from the stream's own thread, and the process lives on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/asio/jack_shutdown_watch.h"
#include "platform/asio/sound_device_stream.h"
#include "platform/asio/sound_devices.h"
#include "tests/support/eventually.h"
#include "tests/support/jack_dummy_server.h"

namespace platform::asio {
namespace {

using oxel::test::eventually;
using oxel::test::jack_dummy_server;

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

sound_device jack_system_device() {
  for (const sound_device& device : list_sound_devices({"jack"}).devices)
    if (device.name == jack_dummy_server::device_name) return device;
  return {};
}

TEST(asio_sound_devices, debians_apis_are_built_in_and_an_api_that_fails_leaves_the_others_listed) {
  const std::vector<std::string> apis = compiled_sound_apis();
  for (const char* api : {"alsa", "pulse", "jack"}) EXPECT_TRUE(has(apis, api)) << api;

  // Whatever this machine has (often nothing), the listing answers.
  const sound_device_listing machine = list_sound_devices();
  for (const sound_device& device : machine.devices) {
    EXPECT_TRUE(has(apis, device.api)) << device.name;
    EXPECT_GT(device.output_channels, 0) << device.name;
    EXPECT_FALSE(device.api_display_name.empty()) << device.name;
  }

  std::vector<std::string> with_unknown = {"no_such_api"};
  with_unknown.insert(with_unknown.end(), apis.begin(), apis.end());
  const sound_device_listing listing = list_sound_devices(with_unknown);
  ASSERT_FALSE(listing.errors.empty());
  EXPECT_EQ(listing.errors.front().rfind("no_such_api: ", 0), 0u) << listing.errors.front();
  EXPECT_EQ(listing.devices.size(), machine.devices.size());
  EXPECT_TRUE(list_sound_devices(std::vector<std::string>{}).devices.empty());
}

TEST(asio_sound_devices, a_stream_refuses_what_its_device_cannot_do_and_stays_stopped) {
  sound_device absent;
  absent.api = "alsa";
  absent.api_display_name = "ALSA";
  absent.name = "no device of this name";
  absent.output_channels = 2;
  absent.sample_rates = {44100, 48000};
  struct refusal {
    const char* what;
    sound_device device;
    int rate;
    int frames;
    const char* reason;
  };
  sound_device unknown_api = absent;
  unknown_api.api = "no_such_api";
  const refusal cases[] = {
      {"a rate it does not offer", absent, 96000, 256, "does not offer 96000 Hz (it offers 44100, 48000)"},
      {"an API this RtAudio lacks", unknown_api, 48000, 256, "no sound API \"no_such_api\""},
      {"a device that is gone", absent, 48000, 256, "no longer there"},
      {"no block size", absent, 48000, 0, "no sample rate or block size"},
  };
  sound_device_stream stream;
  std::atomic<int> calls{0};
  stream.set_block_handler([&](int) { ++calls; });
  for (const refusal& c : cases) {
    const std::string error = stream.start(c.device, 2, c.rate, c.frames);
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_FALSE(stream.is_running()) << c.what;
    EXPECT_EQ(stream.get_sample_rate(), 0) << c.what;
  }
  EXPECT_EQ(calls.load(), 0);
}

class asio_sound_device_on_jack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ready()) << "the dummy JACK server did not come up:\n" << server_.log(); }
  jack_dummy_server server_;
};

TEST_F(asio_sound_device_on_jack, the_stream_plays_blocks_of_the_servers_size_and_none_after_stop) {
  const sound_device device = jack_system_device();
  ASSERT_EQ(device.name, jack_dummy_server::device_name);
  EXPECT_EQ(device.output_channels, jack_dummy_server::output_channels);
  EXPECT_EQ(device.sample_rates, std::vector<int>{jack_dummy_server::sample_rate});

  sound_device_stream stream;
  std::atomic<int> calls{0};
  std::atomic<bool> wrong_size{false};
  std::atomic<bool> stopped{false};
  std::atomic<bool> called_after_stop{false};
  stream.set_block_handler([&](int frames) {
    if (frames != jack_dummy_server::block_frames) wrong_size = true;
    if (stopped) called_after_stop = true;
    ++calls;
  });
  // The server's block size wins over the one asked for; the channels are
  // kept within what the device has.
  ASSERT_EQ(stream.start(device, 8, jack_dummy_server::sample_rate, 1024), "");
  EXPECT_TRUE(stream.is_running());
  EXPECT_EQ(stream.get_sample_rate(), jack_dummy_server::sample_rate);
  EXPECT_EQ(stream.get_block_frames(), jack_dummy_server::block_frames);
  EXPECT_EQ(stream.get_output_channel_count(), jack_dummy_server::output_channels);
  ASSERT_TRUE(eventually([&] { return calls.load() >= 10; }));
  EXPECT_GE(stream.get_blocks_played(), 10);
  stream.stop();
  stopped = true;
  EXPECT_FALSE(stream.is_running());
  EXPECT_EQ(stream.get_block_frames(), 0);

  // Started again, it plays on; a block of the old stream would have shown meanwhile.
  const int before_restart = calls.load();
  ASSERT_EQ(stream.start(device, 2, jack_dummy_server::sample_rate, 256), "");
  stopped = false;
  ASSERT_TRUE(eventually([&] { return calls.load() >= before_restart + 10; }));
  stream.stop();
  EXPECT_FALSE(called_after_stop.load());
  EXPECT_FALSE(wrong_size.load());
}

// Blocks the block handler until let go, so that a test can report errors
// between two blocks of a running stream.
class held_block {
 public:
  void hold() { held_ = true; }
  void let_go() { held_ = false; }
  bool holding() const { return holding_; }
  void on_block() {
    if (!held_) return;
    holding_ = true;
    eventually([&] { return !held_.load(); }, std::chrono::seconds(5));
    holding_ = false;
  }

 private:
  std::atomic<bool> held_{false};
  std::atomic<bool> holding_{false};
};

struct told_errors {
  std::mutex mutex;
  std::vector<std::string> texts;
  void add(const std::string& text) {
    std::lock_guard lock(mutex);
    texts.push_back(text);
  }
  std::vector<std::string> get() {
    std::lock_guard lock(mutex);
    return texts;
  }
};

TEST_F(asio_sound_device_on_jack, the_server_refuses_another_rate_and_an_error_while_playing_closes_the_stream_once) {
  sound_device device = jack_system_device();
  ASSERT_EQ(device.name, jack_dummy_server::device_name);
  sound_device_stream stream;
  std::atomic<int> calls{0};
  held_block held;
  stream.set_block_handler([&](int) {
    held.on_block();
    ++calls;
  });
  told_errors told;
  stream.set_error_handler([&](const std::string& text) {
    // Told on the stream's own thread once the stream is closed.
    EXPECT_FALSE(stream.is_running());
    told.add(text);
  });
  // Offered by the listing but not by the running server: RtAudio says no.
  device.sample_rates.push_back(44100);
  const std::string refused = stream.start(device, 2, 44100, 256);
  EXPECT_FALSE(refused.empty());
  EXPECT_FALSE(stream.is_running());

  ASSERT_EQ(stream.start(device, 2, jack_dummy_server::sample_rate, 256), "");
  ASSERT_TRUE(eventually([&] { return calls.load() >= 3; }));
  // Two errors between two blocks: the next block takes the second only.
  held.hold();
  ASSERT_TRUE(eventually([&] { return held.holding(); }));
  sound_device_stream::report_stream_error("first");
  sound_device_stream::report_stream_error("lost the device");
  held.let_go();
  ASSERT_TRUE(eventually([&] { return !told.get().empty(); }));
  EXPECT_EQ(told.get(), std::vector<std::string>{"lost the device"});
  EXPECT_FALSE(stream.is_running());
  EXPECT_EQ(stream.get_failures(), 1);
  const int at_error = calls.load();

  // Restarted after the error, it plays again; an error that ends a stream
  // at once (no block follows it) closes it without waiting for a block.
  ASSERT_EQ(stream.start(device, 2, jack_dummy_server::sample_rate, 256), "");
  ASSERT_TRUE(eventually([&] { return calls.load() >= at_error + 3; }));
  sound_device_stream::report_stream_error("the stream broke", true);
  ASSERT_TRUE(eventually([&] { return told.get().size() == 2; }));
  EXPECT_EQ(told.get().back(), "the stream broke");
  EXPECT_FALSE(stream.is_running());

  // Stopped by its owner, no error is told.
  ASSERT_EQ(stream.start(device, 2, jack_dummy_server::sample_rate, 256), "");
  stream.stop();
  EXPECT_EQ(told.get().size(), 2u);
  EXPECT_EQ(stream.get_failures(), 2);
}

// A stream may go at any moment after an error, while its closing thread
// is about to close it.
TEST_F(asio_sound_device_on_jack, a_stream_that_goes_right_after_an_error_takes_its_closing_with_it) {
  const sound_device device = jack_system_device();
  ASSERT_EQ(device.name, jack_dummy_server::device_name);
  for (int round = 0; round < 8; ++round) {
    std::atomic<int> calls{0};
    {
      sound_device_stream stream;
      stream.set_block_handler([&](int) { ++calls; });
      ASSERT_EQ(stream.start(device, 2, jack_dummy_server::sample_rate, 256), "") << round;
      ASSERT_TRUE(eventually([&] { return calls.load() >= 1; })) << round;
      sound_device_stream::report_stream_error("gone", round % 2 == 0);
    }
  }
}

// The JACK server ends (killed by its pid) while a stream plays: the stream
// closes itself from its own thread, tells why once, and can be stopped and
// started again without the process coming to harm.
TEST(asio_sound_device_on_a_jack_server_that_dies, the_stream_closes_and_tells_why) {
  jack_dummy_server server;
  ASSERT_TRUE(server.ready()) << "the dummy JACK server did not come up:\n" << server.log();
  const sound_device device = jack_system_device();
  ASSERT_EQ(device.name, jack_dummy_server::device_name);
  sound_device_stream stream;
  std::atomic<int> calls{0};
  stream.set_block_handler([&](int) { ++calls; });
  told_errors told;
  stream.set_error_handler([&](const std::string& text) { told.add(text); });
  const int registered_before = jack_shutdown_registrations();
  ASSERT_EQ(stream.start(device, 2, jack_dummy_server::sample_rate, 256), "");
  EXPECT_GT(jack_shutdown_registrations(), registered_before) << "the JACK shutdown went past this process";
  ASSERT_TRUE(eventually([&] { return calls.load() >= 5; }));

  server.kill_now();
  ASSERT_TRUE(eventually([&] { return !stream.is_running(); }));
  ASSERT_TRUE(eventually([&] { return !told.get().empty(); }));
  EXPECT_EQ(told.get(), std::vector<std::string>{"the JACK server let the stream go"});
  EXPECT_EQ(stream.get_failures(), 1);
  const int at_end = calls.load();
  stream.stop();
  const std::string again = stream.start(device, 2, jack_dummy_server::sample_rate, 256);
  EXPECT_FALSE(again.empty()) << "no server, no stream";
  EXPECT_FALSE(stream.is_running());
  EXPECT_EQ(calls.load(), at_end);
  EXPECT_EQ(told.get().size(), 1u);
}

}  // namespace
}  // namespace platform::asio
