/*
 * Holds each source's waiting blocks in first-in, first-out order and enters every living queue in
 * one process-wide list. The source pushes at the back; the output walks the list with
 * for_each_stream, takes front() and then calls pop_played(). The list has one lock and each queue
 * another, taken in the order list, then queue. The list lock is not recursive, so a `visit`
 * callback must not create or destroy a queue or ask for the stream count.
 */
#include <algorithm>
#include <vector>

#include "oxel/audio/audio_buffer_impl.h"

namespace oxel::audio {
namespace {

// Never destroyed: the device's clock thread may still walk the list while
// the process exits.
std::mutex& streams_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::vector<audio_buffer_queue*>& streams() {
  static auto* list = new std::vector<audio_buffer_queue*>;
  return *list;
}

}  // namespace

audio_buffer_queue::audio_buffer_queue() {
  std::lock_guard lock(streams_mutex());
  streams().push_back(this);
}

// Waits for a walk in progress, so a visitor is not left holding a queue that is being destroyed.
audio_buffer_queue::~audio_buffer_queue() {
  std::lock_guard lock(streams_mutex());
  auto& list = streams();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::size_t audio_buffer_queue::get_stream_count() {
  std::lock_guard lock(streams_mutex());
  return streams().size();
}

void audio_buffer_queue::for_each_stream(const std::function<void(audio_buffer_queue&)>& visit) {
  std::lock_guard lock(streams_mutex());
  for (audio_buffer_queue* queue : streams()) visit(*queue);
}

void audio_buffer_queue::push(std::shared_ptr<audio_block> block) {
  std::lock_guard lock(mutex_);
  blocks_.push_back(std::move(block));
}

std::size_t audio_buffer_queue::get_queued_count() const {
  std::lock_guard lock(mutex_);
  return blocks_.size();
}

std::int64_t audio_buffer_queue::get_frames_played() const {
  std::lock_guard lock(mutex_);
  return frames_played_;
}

void audio_buffer_queue::reset_frames_played() {
  std::lock_guard lock(mutex_);
  frames_played_ = 0;
}

void audio_buffer_queue::flush() {
  std::lock_guard lock(mutex_);
  blocks_.clear();
  frames_played_ = 0;
}

std::shared_ptr<audio_block> audio_buffer_queue::front() const {
  std::lock_guard lock(mutex_);
  return blocks_.empty() ? nullptr : blocks_.front();
}

void audio_buffer_queue::pop_played() {
  std::lock_guard lock(mutex_);
  if (blocks_.empty()) return;
  // Counts source frames, not output frames: a block of 480 output frames standing for 441 source
  // frames adds 441.
  if (blocks_.front()) frames_played_ += blocks_.front()->source_frame_count;
  blocks_.pop_front();
}

std::map<int, int> audio_buffer_queue::get_channel_routing() const {
  std::lock_guard lock(mutex_);
  return routing_;
}

void audio_buffer_queue::set_channel_routing(const std::map<int, int>& routing) {
  std::lock_guard lock(mutex_);
  routing_ = routing;
}

std::map<int, float> audio_buffer_queue::get_channel_gains() const {
  std::lock_guard lock(mutex_);
  return gains_;
}

void audio_buffer_queue::set_channel_gains(const std::map<int, float>& gains) {
  std::lock_guard lock(mutex_);
  gains_ = gains;
}

}  // namespace oxel::audio
