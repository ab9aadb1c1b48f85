#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace oxel::video {

// Where a decoded picture lies and how it is shown.
struct h264_display_record {
  std::int32_t picture_index = 0;
  std::int32_t progressive = 1;
  std::int32_t top_field_first = 1;
  std::int32_t repeat_first_field = 1;
  std::int64_t decoded_frame_number = 0;
};

// One decoded frame of an H.264 clip: free while its frame is -1, locked
// while it is decoded or delivered.
struct h264_slot {
  bool locked = false;
  std::int32_t frame = -1;
  h264_display_record display;
  std::int32_t alpha_width = 0;
  std::int32_t alpha_height = 0;
  std::vector<std::uint8_t> alpha;
};

// The decoded frames of an H.264 clip, shared by the reader thread and the
// renderer under the pool's own lock, with the operations of the frame pool
// of uncompressed clips.
class h264_buffer {
 public:
  void resize(int count);
  void clear();
  h264_slot* acquire_frame(std::int32_t frame);
  h264_slot* acquire_free();
  bool holds(std::int32_t frame);
  bool release(std::int32_t frame);
  // Unlocks the slot, making it free when `forget_frame`.
  void release_slot(h264_slot* slot, bool forget_frame);
  int get_count();
  // The frames of the unlocked slots, to the console.
  void dump();
  // Frees the unlocked slots the play head at `a` in `length` frames has passed.
  void release_stale_frames(std::int32_t a, std::int32_t length);
  // The first frame from `a` on (wrapping at `length`) inside the kept
  // window that the buffer lacks; -1 when the window is full. An empty
  // buffer counts a window of 10 frames.
  std::int32_t get_next_frame_to_fetch(std::int32_t a, std::int32_t length);

 private:
  std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<h264_slot>> slots_;
};

}  // namespace oxel::video
