// Routines the preview and the player rely on: the H.264 buffer's next frame
// to decode, the read-ahead pool's size and the once-per-process start of the
// source reader's libraries.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/singleton.h"
#include "oxel/video/h264_buffer.h"
#include "oxel/video/mem_buffer.h"
#include "oxel/video/wmf_media_file_decoder.h"
#include "oxel/video/wmf_startup.h"

namespace oxel::video {
namespace {

// With a window of W slots holding `held` frames, the next frame to decode
// for the play head at a in a clip of L frames: the first one from a on
// (wrapping past the end) that no slot holds, -1 once the candidate leaves
// the window (a - 1 <= b < a + W - 2, a wrapped b when b + L < a + W - 2).
TEST(h264_buffer, the_next_frame_to_load_is_the_first_missing_one_inside_the_window) {
  struct next_case {
    std::int32_t a;
    std::int32_t length;
    std::vector<std::int32_t> held;
    std::int32_t expected;
  };
  const next_case cases[] = {
      {10, 100, {10, 11}, 12},
      {10, 100, {10, 11, 12, 13, 14, 15}, -1},  // 16 = a + W - 2 is outside
      {10, 100, {}, 10},
      {98, 100, {98, 99}, 0},
      {98, 100, {98, 99, 0, 1, 2, 3}, -1},  // 4 + 100 is not below a + W - 2
      {98, 100, {98, 99, 0, 1}, 2},
  };
  for (const auto& c : cases) {
    h264_buffer buffer;
    buffer.resize(8);
    for (const std::int32_t frame : c.held) {
      h264_slot* slot = buffer.acquire_free();
      ASSERT_NE(slot, nullptr);
      slot->frame = frame;
      buffer.release_slot(slot, false);
    }
    EXPECT_EQ(buffer.get_next_frame_to_fetch(c.a, c.length), c.expected)
        << "a " << c.a << " with " << c.held.size() << " frames held";
  }
}

// min(frame count, 10) frames, fewer when that many exceed 100 MiB (the
// nearest whole count), never fewer than one.
TEST(mem_buffer, the_read_ahead_count_is_at_most_ten_frames_and_100_mib) {
  constexpr std::uint64_t mib = 1048576;
  struct count_case {
    std::int64_t frames;
    std::uint64_t frame_bytes;
    int expected;
  };
  const count_case cases[] = {
      {5, mib, 5},       {100, mib, 10},      {100, 20 * mib, 5}, {100, 30 * mib, 3},
      {3, 50 * mib, 2},  {100, 200 * mib, 1}, {100, 300 * mib, 1}, {0, mib, 1},
      {100, 0, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mem_buffer::buffer_count(c.frames, c.frame_bytes), c.expected)
        << c.frames << " frames of " << c.frame_bytes << " bytes";
}

TEST(wmf_startup, the_libraries_are_started_once_for_many_decoders) {
  singleton<wmf_startup>::destroy_instance();
  EXPECT_FALSE(singleton<wmf_startup>::get_instance()->is_started());
  {
    std::vector<std::unique_ptr<wmf_media_file_decoder>> decoders;
    for (int i = 0; i < 4; ++i) decoders.push_back(std::make_unique<wmf_media_file_decoder>());
  }
  wmf_media_file_decoder later;
  EXPECT_TRUE(singleton<wmf_startup>::get_instance()->is_started());
  EXPECT_EQ(singleton<wmf_startup>::get_instance()->get_start_count(), 1);
}

}  // namespace
}  // namespace oxel::video
