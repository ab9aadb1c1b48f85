#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "oxel/audio/audio_buffer_impl.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/audio/ltc_decoder.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

TEST(ltc_decoder_test, its_thread_starts_with_it_reports_no_device_and_is_joined_on_deletion) {
  const test::log_capture log;
  auto decoder = std::make_unique<ltc_decoder>(3);
  EXPECT_EQ(decoder->get_input_id(), 3);
  for (int i = 0; i < 2000 && !decoder->has_reported_no_device(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(decoder->has_reported_no_device());
  decoder.reset();
  EXPECT_EQ(log.count(INFO, "ltc_decoder : no device for time code input 3"), 1);
}

TEST(audio_device_manager_test, no_device_runs) {
  const auto* devices = singleton<audio::audio_device_manager>::get_instance();
  EXPECT_FALSE(devices->is_any_device_running());
  EXPECT_EQ(devices->get_sample_rate(), 0);
  EXPECT_EQ(devices->get_buffer_size(), 0);
}

TEST(audio_buffer_queue_test, blocks_wait_until_played_or_flushed_and_the_maps_are_kept) {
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
    queue.reset_frames_played();
    EXPECT_EQ(queue.get_frames_played(), 0);
    queue.pop_played();
    queue.pop_played();  // nothing left: no change
    EXPECT_EQ(queue.get_queued_count(), 0u);
    queue.push(block);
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
