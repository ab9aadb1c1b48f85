/*
 * Moves capture frames around a cycle: from the free set to a filling thread, into a queue, to the
 * current frame and back to the free set. Presenting a frame does the last three steps under one
 * hold of the pool mutex, so a reader of the current frame sees either the old or the new one. The
 * mutex is recursive because presenting calls the other locking methods. Pages of system memory
 * are locked when a frame leaves the queue and unlocked when it is released.
 */
#include "oxel/input_device/frame_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>

#include "oxel/assert.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"

namespace oxel::input_device {

namespace {

void warn(const char* text) { singleton<log_manager>::get_instance()->add_message(text, WARNING, ""); }

// GLEW's entry points are null until it is initialized, so a current context alone is not enough
// to make GL calls.
bool has_gl_context() { return platform::window::get_current_context() != nullptr && glGenBuffers != nullptr; }

// Frame ids come from one counter of the process: the free set's order.
std::int64_t next_frame_id() {
  static std::atomic<std::int64_t> next{0};
  return next++;
}

}  // namespace

capture_frame::~capture_frame() {
  // The pages are unlocked here because the vector frees its storage only after this body has run.
  if (locked && !memory.empty()) munlock(memory.data(), memory.size());
  if (buffer != 0 && has_gl_context()) glDeleteBuffers(1, &buffer);
}

frame_pool::~frame_pool() { teardown(); }

void frame_pool::allocate(int count, std::size_t size) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_shared<capture_frame>();
    frame->id = next_frame_id();
    // Without a context the name stays 0, which the destructor takes as nothing to delete.
    if (has_gl_context()) glGenBuffers(1, &frame->buffer);
    if (size != 0) frame->memory.assign(size, 0);
    free_frames_[frame->id] = std::move(frame);
  }
}

void frame_pool::allocate_pixel_buffers(int count, std::size_t size) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_shared<capture_frame>();
    frame->id = next_frame_id();
    glGenBuffers(1, &frame->buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, frame->buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
    // Unbound again, since with an unpack buffer bound GL reads texture uploads from that buffer
    // and takes the caller's pointer as an offset.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    free_frames_[frame->id] = std::move(frame);
  }
}

std::shared_ptr<capture_frame> frame_pool::get_free_frame() {
  std::lock_guard lock(mutex_);
  if (free_frames_.empty()) {
    warn("frame_pool::get_free_frame : pool is empty");
    return nullptr;
  }
  // The map is ordered by id: with 2, 5 and 7 free, frame 2 is taken.
  auto first = free_frames_.begin();
  std::shared_ptr<capture_frame> frame = first->second;
  free_frames_.erase(first);
  return frame;
}

bool frame_pool::push_frame(const std::shared_ptr<capture_frame>& frame) {
  std::lock_guard lock(mutex_);
  if (!frame) return false;
  // The queue is searched by pointer and the free set by id. Together the two checks keep a frame
  // from being handed out for filling while it waits to be shown.
  const auto fifo_it = std::find(fifo_.begin(), fifo_.end(), frame);
  if (!OXEL_ASSERT(fifo_it == fifo_.end(), "Pushing a frame already in the frames fifo!")) return false;
  const auto set_it = free_frames_.find(frame->id);
  if (!OXEL_ASSERT(set_it == free_frames_.end(), "Pushing a frame that is in the free list!")) return false;
  fifo_.push_back(frame);
  return true;
}

std::shared_ptr<capture_frame> frame_pool::pop_frame() {
  std::lock_guard lock(mutex_);
  if (fifo_.empty()) {
    warn("No available frame in frame pool");
    return nullptr;
  }
  std::shared_ptr<capture_frame> frame = fifo_.front();
  fifo_.pop_front();
  lock_pages(*frame);
  return frame;
}

void frame_pool::present_frame(const std::shared_ptr<capture_frame>& frame) {
  std::lock_guard lock(mutex_);
  // A refused frame is not queued: the oldest queued one (if any) is shown.
  push_frame(frame);
  // With A current and B queued, presenting C makes B current, frees A and leaves C queued.
  std::shared_ptr<capture_frame> previous = current_;
  current_ = pop_frame();
  // If the current frame is presented again with an empty queue, it is popped straight back;
  // releasing it then would make it free and current at once.
  if (previous && previous != current_) release_frame(previous);
}

std::shared_ptr<capture_frame> frame_pool::get_current_frame() const {
  std::lock_guard lock(mutex_);
  // The shared pointer keeps the frame object alive, but does not stop the frame from being freed
  // and refilled once another becomes current.
  return current_;
}

void frame_pool::release_frame(const std::shared_ptr<capture_frame>& frame) {
  std::lock_guard lock(mutex_);
  if (!frame) return;
  unlock_pages(*frame);
  if (free_frames_.count(frame->id) != 0) {
    // The condition is always false: the duplicate was already found, and the assertion just
    // reports it.
    OXEL_ASSERT(false == true, "frame_pool::release_frame : releasing an already free frame!!");
    return;
  }
  free_frames_[frame->id] = frame;
}

// Frames held by a caller live on until that holder lets go. Calling this again on an emptied pool
// does nothing.
void frame_pool::teardown() {
  std::lock_guard lock(mutex_);
  if (!fifo_.empty()) warn("frame_pool is being deleted with outstanding frames");
  current_.reset();
  free_frames_.clear();
  fifo_.clear();
}

std::size_t frame_pool::get_free_count() const {
  std::lock_guard lock(mutex_);
  return free_frames_.size();
}

std::vector<std::int64_t> frame_pool::get_free_frame_ids() const {
  std::lock_guard lock(mutex_);
  std::vector<std::int64_t> ids;
  for (const auto& [id, frame] : free_frames_) ids.push_back(id);
  return ids;
}

std::size_t frame_pool::get_queued_count() const {
  std::lock_guard lock(mutex_);
  return fifo_.size();
}

void frame_pool::lock_pages(capture_frame& frame) {
  // Frames without system memory have nothing to lock, and the flag keeps a locked frame from
  // being locked twice.
  if (frame.memory.empty() || frame.locked) return;
  if (mlock(frame.memory.data(), frame.memory.size()) == 0) {
    frame.locked = true;
    return;
  }
  // The frame is used unlocked; the refusal is told once.
  if (!lock_refusal_logged_) warn("frame_pool : the frame's memory cannot be locked; frames are used unlocked");
  lock_refusal_logged_ = true;
}

void frame_pool::unlock_pages(capture_frame& frame) {
  if (!frame.locked) return;
  munlock(frame.memory.data(), frame.memory.size());
  frame.locked = false;
}

}  // namespace oxel::input_device
