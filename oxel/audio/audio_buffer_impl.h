#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace oxel::audio {

// A block of sound samples handed to the audio output.
struct audio_block {
  std::vector<std::uint8_t> bytes;
  std::int64_t frame_count = 0;
  int sample_size = 0;
  int channel_count = 0;
  // Frames of the source the block stands for (after resampling it may differ).
  std::int64_t source_frame_count = 0;
};

// The blocks of one playing sound source waiting for the audio output, with
// the source's channel routing and gains. The audio output (the device
// manager's device) pops the front block when it has played it; while it
// lives the queue is on the output's list of streams. Every operation takes the queue's own lock.
class audio_buffer_queue {
 public:
  audio_buffer_queue();
  ~audio_buffer_queue();
  audio_buffer_queue(const audio_buffer_queue&) = delete;
  audio_buffer_queue& operator=(const audio_buffer_queue&) = delete;

  void push(std::shared_ptr<audio_block> block);
  std::size_t get_queued_count() const;
  std::int64_t get_frames_played() const;
  void reset_frames_played();
  // Drops every queued block and resets the frames-played counter.
  void flush();
  // The output's side: the front block (null when none), then its release,
  // which pops it and counts its source frames as played.
  std::shared_ptr<audio_block> front() const;
  void pop_played();

  // Output channel to source channel, and output channel to gain.
  std::map<int, int> get_channel_routing() const;
  void set_channel_routing(const std::map<int, int>& routing);
  std::map<int, float> get_channel_gains() const;
  void set_channel_gains(const std::map<int, float>& gains);

  // How many queues are on the output's list.
  static std::size_t get_stream_count();
  // Calls `visit` for every queue on the list (the list is locked meanwhile).
  static void for_each_stream(const std::function<void(audio_buffer_queue&)>& visit);

 private:
  mutable std::recursive_mutex mutex_;
  std::deque<std::shared_ptr<audio_block>> blocks_;
  std::int64_t frames_played_ = 0;
  std::map<int, int> routing_;
  std::map<int, float> gains_;
};

}  // namespace oxel::audio
