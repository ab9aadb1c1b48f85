/*
 * Keeps a set of frame slots, each either free or locked by the caller that acquired it; a frame
 * of -1 marks an empty one. Callers ask which frame to fetch next, take an empty slot for it,
 * release the slot afterwards and let stale frames be dropped so that slots become empty again.
 * One mutex guards the slot list, and it must be recursive because get_next_frame_to_fetch() calls
 * holds() while holding it.
 */
#include "oxel/video/h264_buffer.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/video/mem_buffer.h"

namespace oxel::video {

void h264_buffer::resize(int count) {
  std::lock_guard lock(mutex_);
  // Destroys the old slots, so pointers from the acquire calls must no longer be in use.
  slots_.clear();
  for (int i = 0; i < count; ++i) slots_.push_back(std::make_unique<h264_slot>());
}

void h264_buffer::clear() {
  std::lock_guard lock(mutex_);
  slots_.clear();
}

h264_slot* h264_buffer::acquire_frame(std::int32_t frame) {
  std::lock_guard lock(mutex_);
  for (auto& s : slots_)
    if (!s->locked && s->frame == frame && frame >= 0) {
      s->locked = true;
      return s.get();
    }
  return nullptr;
}

h264_slot* h264_buffer::acquire_free() {
  std::lock_guard lock(mutex_);
  for (auto& s : slots_)
    if (!s->locked && s->frame < 0) {
      s->locked = true;
      return s.get();
    }
  return nullptr;
}

// Counts locked slots too, so a frame in use is not chosen for fetching again.
bool h264_buffer::holds(std::int32_t frame) {
  std::lock_guard lock(mutex_);
  for (auto& s : slots_)
    if (s->frame == frame) return true;
  return false;
}

bool h264_buffer::release(std::int32_t frame) {
  std::lock_guard lock(mutex_);
  for (auto& s : slots_)
    if (s->locked && s->frame == frame) {
      s->locked = false;
      return true;
    }
  return false;
}

void h264_buffer::release_slot(h264_slot* slot, bool forget_frame) {
  std::lock_guard lock(mutex_);
  if (!slot) return;
  slot->locked = false;
  if (forget_frame) slot->frame = -1;
}

int h264_buffer::get_count() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(slots_.size());
}

void h264_buffer::dump() {
  std::lock_guard lock(mutex_);
  std::ostringstream line;
  line << "VCI MEM Buffers: ";
  for (auto& s : slots_)
    if (!s->locked) line << s->frame << ' ';
  std::cout << line.str() << std::endl;
}

void h264_buffer::release_stale_frames(std::int32_t a, std::int32_t length) {
  std::lock_guard lock(mutex_);
  if (!OXEL_ASSERT(length > 0, "video_length > 0")) return;
  const auto n = static_cast<std::int32_t>(slots_.size());
  for (auto& s : slots_)
    if (!s->locked && s->frame >= 0 && !keeps_stale_slot(s->frame, a, length, n)) s->frame = -1;
}

std::int32_t h264_buffer::get_next_frame_to_fetch(std::int32_t a, std::int32_t length) {
  std::lock_guard lock(mutex_);
  if (length < 1) return -1;
  const auto n = slots_.empty() ? std::min<std::int32_t>(length, 10) : static_cast<std::int32_t>(slots_.size());
  for (std::int32_t i = 0; i < n; ++i) {
    // Wraps past the end of the clip: with a = 98 and length 100 the candidates are 98, 99, 0, 1.
    // The sum is made in 64 bits so that it cannot overflow.
    const auto candidate = static_cast<std::int32_t>((static_cast<std::int64_t>(a) + i) % length);
    if (!keeps_stale_slot(candidate, a, length, n)) return -1;
    if (!holds(candidate)) return candidate;
  }
  return -1;
}

}  // namespace oxel::video
