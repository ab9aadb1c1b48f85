#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/setup.h"

namespace platform::media {

// The sound of a media file played through the shared audio output (SDL's
// audio device, 48 kHz float stereo, every open sound mixed into it). A
// thread of its own demuxes and decodes the file's first audio stream,
// resamples it to the output and keeps a short queue ahead; the output takes
// from the queue while the sound runs. The play rate plays the samples faster
// or slower (the pitch follows). Operations are called from one owner thread.
class sound {
 public:
  sound();
  ~sound();
  sound(const sound&) = delete;
  sound& operator=(const sound&) = delete;

  // Opens the first audio stream of the file; the sound is then paused at
  // position 0, at rate 1 and silent (-10000). AVERROR_STREAM_NOT_FOUND for a
  // file without sound.
  result open(const std::string& path);
  void close();
  bool is_open() const { return thread_.joinable(); }
  // Sample rate and channels of the stream; its duration in media time.
  int get_sample_rate() const { return sample_rate_; }
  int get_channels() const { return channels_; }
  std::int64_t get_duration() const { return duration_; }

  void run();
  void pause();
  bool is_running() const;
  // Rate above 0 (at most 64): media seconds played per second.
  result set_rate(double rate);
  double get_rate() const;
  // The media time (100 ns) of the next sample the output takes.
  std::int64_t get_position() const;
  // Moves the sound: the next sample the output takes is the one at `time`.
  void set_position(std::int64_t time);
  // Volume in hundredths of a decibel, 0 full, -10000 silent; the samples
  // are multiplied by gain_of(volume). The first volume above silence joins
  // the sound to the output (a sound never made audible opens no device).
  void set_volume(long volume);
  long get_volume() const;
  static double gain_of(long volume);

  // Whether the shared output device is open (it opens with the first sound
  // joined and closes with the last one leaving); the error text of its last
  // failed opening.
  static bool output_ready();
  static std::string output_error();
  // The output's sample rate and channel count.
  static int output_rate();
  static int output_channels();

  // Called by the output on its own thread: adds up to `frames` frames of
  // this sound, at its gain, into the interleaved output.
  void mix(float* out, int frames);

 private:
  struct decoder;
  void decode_loop();
  // The queue's length, in output frames, that the decoding thread keeps ahead,
  // and how much of it must be there before the output starts taking after a move.
  static constexpr int queue_frames = 9600;
  static constexpr int start_frames = 4800;

  std::unique_ptr<decoder> decoder_;  // used by the decoding thread once it runs
  std::thread thread_;
  bool attached_ = false;  // joined to the output
  int sample_rate_ = 0;
  int channels_ = 0;
  std::int64_t duration_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<float> queue_;   // interleaved output frames
  std::size_t queue_head_ = 0;  // first unplayed value of queue_
  double queue_time_ = 0.0;     // media seconds of the first unplayed frame
  double queue_rate_ = 1.0;     // the rate the queued frames were made at
  bool quit_ = false;
  bool running_ = false;
  bool seek_pending_ = true;
  bool at_end_ = false;
  bool starting_ = true;  // after a move: the output waits for start_frames
  std::int64_t seek_target_ = 0;
  double rate_ = 1.0;
  long volume_ = -10000;
  float gain_ = 0.0f;
  std::uint64_t generation_ = 0;  // bumped by every move and rate change
};

}  // namespace platform::media
