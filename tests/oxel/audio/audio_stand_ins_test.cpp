/*
 * Checks the audio side where no real device is at hand: a time code decoder that finds no device,
 * a device manager that can run a simulated one, and the queue that holds blocks until they are
 * played. The decoder runs a thread of its own, so its first test polls a flag and then reads a
 * captured log. The first manager test looks at the process-wide instance, while the later ones
 * build a manager of their own and start that one, by a call or through an environment variable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxel/audio/audio_buffer_impl.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/audio/ltc_decoder.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"

namespace oxel {
namespace {

TEST(ltc_decoder_test, its_thread_starts_with_it_reports_no_device_and_is_joined_on_deletion) {
  const test::log_capture log;
  auto decoder = std::make_unique<ltc_decoder>(3);
  EXPECT_EQ(decoder->get_input_id(), 3);
  // The report comes from the decoder's thread, so the loop polls for it and gives up after 2000
  // sleeps of at least 1 ms, about two seconds, instead of hanging the test run.
  for (int i = 0; i < 2000 && !decoder->has_reported_no_device(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(decoder->has_reported_no_device());
  // Deleting the decoder before counting means that its thread has ended and can add no further
  // line while the log is checked.
  decoder.reset();
  EXPECT_EQ(log.count(INFO, "ltc_decoder : no device for time code input 3"), 1);
}

TEST(ltc_decoder_test, keeps_its_settings_and_holds_time_zero_without_a_device) {
  const test::log_capture log;
  ltc_decoder decoder(4);
  EXPECT_FALSE(decoder.is_enabled());
  decoder.enable(true);
  EXPECT_TRUE(decoder.is_enabled());
  decoder.set_frame_rate(30.0);
  // A rate of zero or below is ignored, so the 30.0 set before stays in force.
  decoder.set_frame_rate(0.0);
  decoder.set_frame_rate(-5.0);
  EXPECT_DOUBLE_EQ(decoder.get_frame_rate(), 30.0);
  decoder.set_device(2);
  decoder.set_channel(1);
  EXPECT_EQ(decoder.get_device(), 2);
  EXPECT_EQ(decoder.get_channel(), 1);
  const ltc_decoder::code_stamp current = decoder.get_current_code();
  EXPECT_TRUE(current.code.is_zero());
  EXPECT_EQ(current.stamp_ms, 0);
  EXPECT_EQ(decoder.get_second_value(), 0);
}

TEST(audio_device_manager_test, no_device_runs) {
  const auto* devices = singleton<audio::audio_device_manager>::get_instance();
  EXPECT_FALSE(devices->is_any_device_running());
  EXPECT_EQ(devices->get_sample_rate(), 0);
  EXPECT_EQ(devices->get_buffer_size(), 0);
}

TEST(audio_device_manager_test, the_running_simulated_device_is_the_playback_device_with_its_channels) {
  audio::audio_device_manager devices;
  EXPECT_EQ(devices.get_playback_device_name(), "No Playback Device");
  EXPECT_EQ(devices.get_playback_output_channel_count(), 0);
  EXPECT_TRUE(devices.get_device_infos().empty());
  // The count is set while the device is stopped and shows once start_device has run: the same
  // getter gives 0 before and 8 after.
  devices.set_output_channel_count(8);
  devices.set_device_id_text("Out 1-8");
  EXPECT_EQ(devices.get_playback_device_name(), "No Playback Device") << "a stopped device is no device";
  devices.start_device(48000, 256);
  EXPECT_EQ(devices.get_playback_device_name(), "Simulated audio device");
  EXPECT_EQ(devices.get_playback_output_channel_count(), 8);
  EXPECT_EQ(devices.get_channel_count(0), 8);
  // One device runs, so 0 is the one valid index; 1 and -1 give no channels.
  EXPECT_EQ(devices.get_channel_count(1), 0);
  EXPECT_EQ(devices.get_channel_count(-1), 0);
  const std::vector<io::io_device_info> infos = devices.get_device_infos();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].model_name, "Simulated audio device");
  EXPECT_EQ(infos[0].manufacturer, "Simulated");
  EXPECT_EQ(infos[0].id, "Out 1-8");
  // The count is kept within what the device can have.
  for (const int asked : {0, -3, 65}) {
    // The count can change while the device runs: 0 and -3 become 1, and 65 becomes 64.
    devices.set_output_channel_count(asked);
    EXPECT_EQ(devices.get_playback_output_channel_count(), asked < 1 ? 1 : 64) << asked;
  }
  devices.stop_device();
  EXPECT_EQ(devices.get_playback_output_channel_count(), 0);
}

TEST(audio_device_manager_test, the_environment_can_start_the_simulated_device_with_its_channel_count) {
  struct environment_case {
    const char* value;
    int channels;  // 0: no device
  };
  for (const environment_case c : {environment_case{"8", 8}, environment_case{"1", 1}, environment_case{"", 0},
                                   environment_case{"0", 0}, environment_case{"65", 0}, environment_case{"8x", 0}}) {
    SCOPED_TRACE(c.value);
    // Set before the manager is built, because the device starts in its constructor. Unlike the
    // setter, which cuts 65 to 64, the variable gives no device for 65, nor for a number with a
    // letter after it.
    const test::scoped_environment variable(audio::audio_device_manager::channels_variable, std::string(c.value));
    const audio::audio_device_manager devices;
    EXPECT_EQ(devices.get_playback_output_channel_count(), c.channels);
    EXPECT_EQ(devices.is_any_device_running(), c.channels > 0);
    EXPECT_EQ(devices.get_sample_rate(), c.channels > 0 ? 48000 : 0);
  }
}

TEST(audio_buffer_queue_test, blocks_wait_until_played_or_flushed_and_the_maps_are_kept) {
  // The stream count is shared by all queues of the process, so the test compares it with its
  // value before; the inner scope destroys the queue ahead of the last check.
  const std::size_t streams_before = audio::audio_buffer_queue::get_stream_count();
  {
    audio::audio_buffer_queue queue;
    EXPECT_EQ(audio::audio_buffer_queue::get_stream_count(), streams_before + 1);
    auto block = std::make_shared<audio::audio_block>();
    block->source_frame_count = 480;
    queue.push(block);
    queue.push(std::make_shared<audio::audio_block>());
    EXPECT_EQ(queue.get_queued_count(), 2u);
    EXPECT_EQ(queue.front(), block);
    queue.pop_played();
    EXPECT_EQ(queue.get_frames_played(), 480);
    // Resetting clears the frame counter alone; the second block is still queued and is popped
    // next.
    queue.reset_frames_played();
    EXPECT_EQ(queue.get_frames_played(), 0);
    queue.pop_played();
    queue.pop_played();  // nothing left: no change
    EXPECT_EQ(queue.get_queued_count(), 0u);
    queue.push(block);
    // Playing this block puts its 480 frames on the counter again, so the zero below shows that
    // flush clears the counter as well as the queue.
    queue.pop_played();
    queue.push(block);
    queue.flush();
    EXPECT_EQ(queue.get_queued_count(), 0u);
    EXPECT_EQ(queue.get_frames_played(), 0);
    queue.set_channel_routing({{0, 1}, {1, 0}});
    queue.set_channel_gains({{0, 0.5f}});
    EXPECT_EQ(queue.get_channel_routing().at(0), 1);
    EXPECT_EQ(queue.get_channel_gains().at(0), 0.5f);
  }
  EXPECT_EQ(audio::audio_buffer_queue::get_stream_count(), streams_before);
}

}  // namespace
}  // namespace oxel
