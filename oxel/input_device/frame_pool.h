#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "oxel/gl/texture.h"

namespace oxel::input_device {

// One capture frame of a pool: its system memory (none for pixel-buffer
// frames), a GL unpack buffer name and a texture. The last holder frees it.
struct capture_frame {
  capture_frame() = default;
  capture_frame(const capture_frame&) = delete;
  capture_frame& operator=(const capture_frame&) = delete;
  ~capture_frame();

  std::int64_t id = -1;
  // Which fill of the pool this frame holds (a capture thread numbers its
  // fills), and when it was filled (microseconds of
  // timing::get_precise_time_us); -1 before its first.
  std::int64_t fill_number = -1;
  std::int64_t filled_us = -1;
  std::vector<std::uint8_t> memory;
  GLuint buffer = 0;
  gl::texture_rectangle texture;
  bool locked = false;
};

// The frames a capture thread fills and the main thread reads: the capture
// thread takes a free frame, fills it and presents it; the presented frame
// becomes the current one, which the main thread reads while it stays
// current (its pages locked), and the frame it replaces goes back to the free
// frames. Every operation takes the pool mutex.
class frame_pool {
 public:
  frame_pool() = default;
  frame_pool(const frame_pool&) = delete;
  frame_pool& operator=(const frame_pool&) = delete;
  ~frame_pool();

  // Adds `count` free frames with `size` bytes of memory each (none for 0);
  // their GL buffer names are made when a GL context is current.
  void allocate(int count, std::size_t size);
  // Adds `count` free frames whose GL buffers hold `size` bytes of storage
  // (stream drawing) instead of memory. GL context current.
  void allocate_pixel_buffers(int count, std::size_t size);
  // The free frame with the lowest id, taken out of the free frames; empty
  // (with a warning) when none is free.
  std::shared_ptr<capture_frame> get_free_frame();
  // A filled frame is queued (`push_frame`), the oldest queued one becomes
  // the current frame (`pop_frame`) and the previous current frame is freed.
  void present_frame(const std::shared_ptr<capture_frame>& frame);
  // The checked append: a frame queued already or free is refused (assertion).
  bool push_frame(const std::shared_ptr<capture_frame>& frame);
  // The oldest queued frame out, its pages locked; empty, with a warning,
  // when none is queued.
  std::shared_ptr<capture_frame> pop_frame();
  std::shared_ptr<capture_frame> get_current_frame() const;
  // Unlocks the frame's pages and returns it to the free frames.
  void release_frame(const std::shared_ptr<capture_frame>& frame);
  // Warns when frames are still queued, then forgets every frame.
  void teardown();

  std::size_t get_free_count() const;
  // The free frames' ids, lowest first.
  std::vector<std::int64_t> get_free_frame_ids() const;
  std::size_t get_queued_count() const;

 private:
  void lock_pages(capture_frame& frame);
  void unlock_pages(capture_frame& frame);

  mutable std::recursive_mutex mutex_;
  std::map<std::int64_t, std::shared_ptr<capture_frame>> free_frames_;
  std::deque<std::shared_ptr<capture_frame>> fifo_;
  std::shared_ptr<capture_frame> current_;
  bool lock_refusal_logged_ = false;
};

}  // namespace oxel::input_device
