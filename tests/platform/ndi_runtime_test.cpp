#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ndi/runtime.h"

namespace platform::ndi {
namespace {

class ndi_runtime : public ::testing::Test {
 protected:
  void SetUp() override { simulation::reset(); }
  void TearDown() override { simulation::reset(); }

  static video_frame frame_of(const std::vector<std::uint8_t>& bytes, int width, int height) {
    video_frame f;
    f.width = width;
    f.height = height;
    f.line_stride = width * 4;
    f.data = bytes.data();
    return f;
  }
};

TEST_F(ndi_runtime, a_failed_start_publishes_nothing_until_a_start_succeeds) {
  simulation::set_initialize_fails(true);
  EXPECT_FALSE(initialize());
  EXPECT_EQ(create_sender({"stage", "", true, true}), 0u);
  simulation::set_initialize_fails(false);
  EXPECT_TRUE(initialize());
  EXPECT_EQ(create_sender({"", "", true, true}), 0u);  // a source needs a name
  const sender_handle s = create_sender({"stage", "", true, true});
  EXPECT_NE(s, 0u);
  const auto events = simulation::get_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, simulation::call::initialize);
  EXPECT_FALSE(events[0].ok);
  EXPECT_TRUE(events[1].ok);
  EXPECT_EQ(events[2].kind, simulation::call::create);
  EXPECT_EQ(events[2].source, "stage");
}

TEST_F(ndi_runtime, sources_keep_the_frames_sent_to_them_after_they_are_withdrawn) {
  ASSERT_TRUE(initialize());
  const sender_handle a = create_sender({"a", "", true, true});
  const sender_handle b = create_sender({"b", "", true, true});
  EXPECT_EQ(simulation::get_sources(), (std::vector<std::string>{"a", "b"}));
  std::vector<std::uint8_t> bytes(2 * 2 * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  send_video(a, frame_of(bytes, 2, 2));
  bytes[0] = 99;  // copied during the call
  send_video(b, frame_of(bytes, 2, 2));
  destroy_sender(a);
  destroy_sender(a);  // unknown by now: ignored
  send_video(a, frame_of(bytes, 2, 2));
  EXPECT_EQ(simulation::get_sources(), std::vector<std::string>{"b"});
  const auto kept = simulation::get_frames("a");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].bytes[0], 0);
  ASSERT_EQ(kept[0].bytes.size(), 16u);
  EXPECT_EQ(kept[0].bytes[15], 7 * 15);
  EXPECT_EQ(kept[0].fourcc, fourcc_bgra);
  EXPECT_EQ(simulation::get_frames("b")[0].bytes[0], 99);
}

TEST_F(ndi_runtime, a_source_keeps_its_four_newest_frames) {
  ASSERT_TRUE(initialize());
  const sender_handle s = create_sender({"s", "", true, true});
  std::vector<std::uint8_t> bytes(4);
  for (std::uint8_t k = 0; k < 6; ++k) {
    bytes[0] = k;
    send_video(s, frame_of(bytes, 1, 1));
  }
  std::vector<int> kept;
  for (const auto& f : simulation::get_frames("s")) kept.push_back(f.bytes[0]);
  EXPECT_EQ(kept, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(ndi_runtime, a_long_run_keeps_the_newest_events_and_the_frames_of_the_newest_withdrawn_sources) {
  ASSERT_TRUE(initialize());
  const sender_handle live = create_sender({"live", "", true, true});
  std::vector<std::uint8_t> bytes(4);
  const std::size_t sends = simulation::max_kept_events + 10;
  for (std::size_t k = 0; k < sends; ++k) send_video(live, frame_of(bytes, 1, 1));
  auto events = simulation::get_events();
  ASSERT_EQ(events.size(), simulation::max_kept_events);
  // The initialise and create calls were the oldest: only sends are left.
  EXPECT_TRUE(
      std::all_of(events.begin(), events.end(), [](const auto& e) { return e.kind == simulation::call::send; }));

  // Sources published and withdrawn one after the other, each with a frame.
  const int withdrawn = static_cast<int>(simulation::max_withdrawn_sources_kept) + 2;
  for (int n = 0; n < withdrawn; ++n) {
    const std::string name = "take" + std::to_string(n);
    const sender_handle s = create_sender({name, "", true, true});
    send_video(s, frame_of(bytes, 1, 1));
    destroy_sender(s);
  }
  events = simulation::get_events();
  ASSERT_EQ(events.size(), simulation::max_kept_events);
  EXPECT_EQ(events.back().kind, simulation::call::destroy);
  EXPECT_EQ(events.back().source, "take" + std::to_string(withdrawn - 1));
  for (int n = 0; n < withdrawn; ++n)
    EXPECT_EQ(simulation::get_frames("take" + std::to_string(n)).size(), n < 2 ? 0u : 1u) << n;
  EXPECT_EQ(simulation::get_frames("live").size(), 4u);
  // A withdrawn name published again counts as live: its frames stay.
  const sender_handle again = create_sender({"take2", "", true, true});
  for (int n = 0; n < 3; ++n) destroy_sender(create_sender({"more" + std::to_string(n), "", true, true}));
  EXPECT_EQ(simulation::get_frames("take2").size(), 1u);
  destroy_sender(again);
}

TEST_F(ndi_runtime, frames_without_data_or_with_a_short_stride_are_refused) {
  ASSERT_TRUE(initialize());
  const sender_handle s = create_sender({"s", "", true, true});
  std::vector<std::uint8_t> bytes(64);
  video_frame no_data = frame_of(bytes, 2, 2);
  no_data.data = nullptr;
  video_frame short_stride = frame_of(bytes, 4, 2);
  short_stride.line_stride = 8;
  video_frame empty = frame_of(bytes, 0, 2);
  for (const video_frame& f : {no_data, short_stride, empty}) send_video(s, f);
  EXPECT_TRUE(simulation::get_frames("s").empty());
}

}  // namespace
}  // namespace platform::ndi
