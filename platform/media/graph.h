#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/media/sound.h"
#include "platform/media/source_reader.h"

namespace platform::media {

// Formats the graph's frames can be delivered in.
enum class graph_subtype { rgb24, uyvy };

// Receives the frames of a graph on the graph's streaming thread. A sink may
// block in on_sample (frame-accurate hand-over): the graph waits for it.
class graph_sink {
 public:
  virtual ~graph_sink() = default;
  virtual void on_sample(const std::uint8_t* data, std::size_t size, std::int64_t time) = 0;
  // The graph moved: a frame delivered before the move and not yet taken is
  // forgotten, and a sink waiting in on_sample for its frame to be taken stops
  // waiting. Called under the graph's lock, from the owner's thread or the
  // streaming thread; never while on_sample hands over a frame of the old
  // position that could land after the call.
  virtual void flush() {}
};

// Plays the first video stream of a file on a streaming thread of its own:
// demuxes, decodes, converts to the connected format and hands each frame to
// the sink when its presentation time comes on the graph's clock (media time
// scaled by the rate). The file's first audio stream plays through the audio
// output (platform::media::sound) and follows every transport call. A paused
// graph delivers the frame at a new position once, then waits. Operations are called from one owner thread. A move
// (set_position, stop) returns once no frame of the old position can still
// reach the sink: a delivery under way is waited for, then the sink flushed.
class graph {
 public:
  graph();
  ~graph();
  graph(const graph&) = delete;
  graph& operator=(const graph&) = delete;

  // Opens the file; the graph is then stopped at position 0.
  result render_file(const std::string& path);
  // Decodes into the subtype and starts the streaming thread (paused).
  result connect(graph_subtype subtype, graph_sink* sink);
  bool is_connected() const { return thread_.joinable(); }
  // Releases the file, the decoder and the thread.
  void release();

  int get_width() const { return info_.width; }
  int get_height() const { return info_.height; }
  graph_subtype get_subtype() const { return subtype_; }
  // Bytes of one delivered frame.
  std::size_t get_sample_size() const;

  result run();
  result pause();
  result stop();
  bool is_running() const;

  result set_rate(double rate);
  double get_rate() const;
  // Positions in media time (100 ns).
  std::int64_t get_duration() const { return info_.duration; }
  std::int64_t get_stop_position() const { return info_.duration; }
  std::int64_t get_position() const;
  result set_position(std::int64_t time);

  // Volume of the sound in hundredths of a decibel (0 full, -10000 silent);
  // silent after render_file.
  result set_volume(long volume);
  long get_volume() const;
  // Whether the file's sound plays (the file has an audio stream that opened).
  bool has_audio() const { return sound_.is_open(); }
  const sound& get_sound() const { return sound_; }

 private:
  void stream();
  bool wait_until(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point due);

  source_reader reader_;  // used by the streaming thread once it runs
  sound sound_;
  video_stream_info info_;
  graph_subtype subtype_ = graph_subtype::rgb24;
  graph_sink* sink_ = nullptr;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable delivered_;  // a delivery ended after a move asked for a flush
  bool delivering_ = false;            // the streaming thread is in the sink's on_sample
  bool flush_pending_ = false;         // the streaming thread flushes the sink after its delivery
  bool quit_ = false;
  bool running_ = false;
  bool at_end_ = false;
  bool seek_pending_ = true;  // deliver the frame at the position once, even paused
  bool clock_reset_ = true;
  std::int64_t seek_target_ = 0;
  std::int64_t position_ = 0;
  double rate_ = 1.0;
  long volume_ = -10000;
  std::uint64_t generation_ = 0;  // bumped by every transport change
};

}  // namespace platform::media
