/*
 * Manages a fixed set of frame buffers whose state is a frame number and a lock flag. Acquiring
 * finds an unlocked slot by number and locks it; releasing unlocks it and can keep the number, so
 * the frame can be found again. The two trimming methods recycle slots by setting the number to
 * -1, which keeps the memory allocated.
 */
#include "oxel/video/mem_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/log_stream.h"

namespace oxel::video {

int mem_buffer::buffer_count(std::int64_t frame_count, std::uint64_t frame_bytes) {
  std::int64_t c = std::min<std::int64_t>(frame_count, 10);
  // The division rounds to the nearest count, so the pool can slightly exceed the limit: frames of
  // 40000000 bytes give 2.62, hence 3 slots and 120000000 bytes. A frame far larger than the limit
  // rounds to 0 and is raised to 1 below.
  if (frame_bytes > 0 && static_cast<std::uint64_t>(std::max<std::int64_t>(c, 0)) * frame_bytes > max_pool_bytes)
    c = static_cast<std::int64_t>(static_cast<double>(max_pool_bytes) / static_cast<double>(frame_bytes) + 0.5);
  return static_cast<int>(std::max<std::int64_t>(c, 1));
}

void mem_buffer::resize(int count, std::uint64_t slot_size) {
  std::lock_guard lock(mutex_);
  // Slots go away here even when locked, so pointers from earlier acquires must no longer be in
  // use.
  slots_.clear();
  slot_size_ = slot_size;
  for (int i = 0; i < count; ++i) {
    auto slot = std::make_unique<mem_slot>();
    slot->data = win32::aligned_buffer(static_cast<std::size_t>(slot_size));
    if (slot->data.empty() || slot->data.capacity() < slot_size) {
      log_error.begin_message("") << "VCI mem-buffer allocation ERROR - not enough memory to allocate : "
                                  << slot_size / 1048576 << "MB \n"
                                  << log_end;
      // The slots made so far stay usable, so get_count can be lower than the count asked for.
      break;
    }
    slot->size = slot_size;
    slots_.push_back(std::move(slot));
  }
}

void mem_buffer::clear() {
  std::lock_guard lock(mutex_);
  slots_.clear();
  slot_size_ = 0;
}

mem_slot* mem_buffer::acquire_frame(std::int32_t frame) {
  std::lock_guard lock(mutex_);
  for (auto& s : slots_)
    if (!s->locked && s->frame == frame) return s->locked = true, s.get();
  return nullptr;
}

// Free slots carry -1, so the search by number finds them; the slot returned is locked but still
// numbered -1.
mem_slot* mem_buffer::acquire_free() { return acquire_frame(-1); }

// Locked slots count too, so a frame can be held here while acquire_frame returns null for it.
bool mem_buffer::holds(std::int32_t frame) {
  std::lock_guard lock(mutex_);
  return std::any_of(slots_.begin(), slots_.end(), [frame](const auto& s) { return s->frame == frame; });
}

bool mem_buffer::release(std::int32_t frame) {
  std::lock_guard lock(mutex_);
  for (auto& s : slots_)
    if (s->locked && s->frame == frame) return s->locked = false, true;
  return false;
}

void mem_buffer::release_slot(mem_slot* slot, bool forget_frame) {
  std::lock_guard lock(mutex_);
  if (slot == nullptr) return;
  slot->locked = false;
  if (forget_frame) slot->frame = -1;
}

int mem_buffer::get_count() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(slots_.size());
}

std::uint64_t mem_buffer::get_slot_size() {
  std::lock_guard lock(mutex_);
  return slot_size_;
}

void mem_buffer::forget() {
  std::lock_guard lock(mutex_);
  for (auto& s : slots_)
    if (!s->locked) s->frame = -1;
}

void mem_buffer::dump() {
  std::lock_guard lock(mutex_);
  std::ostringstream line;
  line << "VCI MEM Buffers: ";
  for (auto& s : slots_)
    if (!s->locked) line << s->frame << ' ';
  std::cout << line.str() << std::endl;
}

void mem_buffer::update_window(std::int32_t a, std::int32_t in, std::int32_t out, double speed) {
  std::lock_guard lock(mutex_);
  OXEL_ASSERT(out > 0);
  const auto n = static_cast<std::int64_t>(slots_.size());
  const std::int64_t ahead = a + n;
  const std::int64_t behind = a - n;
  for (auto& s : slots_) {
    if (s->locked || s->frame < 0) continue;
    const std::int64_t f = s->frame;
    bool drop = false;
    // Frames behind the head survive if playback wraps to them soon. With 10 slots, a = 95, in = 0
    // and out = 100, ahead is 105, so frames 0 to 5 stay and 6 to 94 go. Reverse play mirrors this
    // from the out point.
    if (speed >= 0.0)
      drop = f > ahead || (f < a && (ahead < out || (ahead > out && f > in + (ahead - out))));
    else
      drop = f < behind || (f > a && (in < behind || (behind < in && f < out - (in - behind))));
    if (drop) s->frame = -1;
  }
  mem_slot* farthest = nullptr;
  std::int64_t distance = -1;
  for (auto& s : slots_) {
    if (s->locked) continue;
    // One free unlocked slot is enough for the reader, so nothing more is given up.
    if (s->frame < 0) return;
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(s->frame) - a);
    if (d > distance) distance = d, farthest = s.get();
  }
  if (farthest) farthest->frame = -1;
}

bool keeps_stale_slot(std::int32_t f, std::int32_t a, std::int32_t c, std::int32_t n) {
  // The window is n - 1 frames wide and starts one before the head. With a = 98, n = 10 and c =
  // 100 it is [97, 106): frames 97 to 99 stay, and so do 0 to 5, which count as 100 to 105 after
  // the wrap.
  const std::int64_t lo = static_cast<std::int64_t>(a) - 1;
  const std::int64_t hi = static_cast<std::int64_t>(a) + n - 2;
  if (lo <= f && f < hi) return true;
  return f < lo && static_cast<std::int64_t>(f) + c < hi;
}

void mem_buffer::free_stale(std::int32_t a, std::int32_t length) {
  std::lock_guard lock(mutex_);
  if (!OXEL_ASSERT(length > 0)) return;
  const auto n = static_cast<std::int32_t>(slots_.size());
  for (auto& s : slots_)
    if (!s->locked && s->frame >= 0 && !keeps_stale_slot(s->frame, a, length, n)) s->frame = -1;
}

}  // namespace oxel::video
