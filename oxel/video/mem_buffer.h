#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "oxel/system/win32/aligned_buffer.h"

namespace oxel::video {

// One frame slot of a pool: free while its frame is -1, locked while a reader
// fills it or the renderer converts it.
struct mem_slot {
  bool locked = false;
  std::int32_t frame = -1;
  std::uint64_t size = 0;
  std::uint32_t data_offset = 0;  // where the frame starts inside data (the read's misalignment)
  win32::aligned_buffer data;
};

// The frames a clip decoder read ahead, shared by its reader thread and its
// renderer under the pool's own lock. A locked slot is never freed or reused.
class mem_buffer {
 public:
  static constexpr std::uint64_t max_pool_bytes = 104857600;

  // Slots for a clip of `frame_count` frames of `frame_bytes` each: at most
  // 10 and about 100 MiB, at least 1.
  static int buffer_count(std::int64_t frame_count, std::uint64_t frame_bytes);

  // Drops every slot and makes `count` free ones of `slot_size` bytes; a slot
  // that cannot be allocated is logged and ends the resize.
  void resize(int count, std::uint64_t slot_size);
  void clear();
  mem_slot* acquire_frame(std::int32_t frame);
  mem_slot* acquire_free();
  bool holds(std::int32_t frame);
  bool release(std::int32_t frame);
  // Unlocks a slot whatever it holds, making it free when `forget_frame`.
  void release_slot(mem_slot* slot, bool forget_frame);
  int get_count();
  std::uint64_t get_slot_size();
  // Every unlocked slot becomes free.
  void forget();
  // "VCI MEM Buffers: " and the frames of the unlocked slots, to the console.
  void dump();

  // Frees the unlocked slots the play head (frame `a`, playing at `speed`
  // within [in, out)) will not reach soon; afterwards, when no unlocked slot
  // is free, the one farthest from `a`.
  void update_window(std::int32_t a, std::int32_t in, std::int32_t out, double speed);
  // Frees the unlocked slots outside the few frames around `a` in a clip of
  // `length` frames (counting the frames after the wrap).
  void free_stale(std::int32_t a, std::int32_t length);

 private:
  std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<mem_slot>> slots_;
  std::uint64_t slot_size_ = 0;
};

// Whether frame f stays in a pool of n slots with the head at a, c frames in all.
bool keeps_stale_slot(std::int32_t f, std::int32_t a, std::int32_t c, std::int32_t n);

}  // namespace oxel::video
