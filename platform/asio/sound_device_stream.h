#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/asio/sound_devices.h"

class RtAudio;

// A stream on one of the machine's sound devices through RtAudio's stream API,
// driven the way the simulated device is: a block handler called once per
// block with its size in frames, from the sound API's own thread, with start,
// stop and every handler call serialised (once stop returns no handler call
// runs or follows). It plays silence: the handler takes the blocks of the
// program's sound queues as the simulated device's does.
//
// The stream never lets RtAudio stop it from RtAudio's own threads (a block
// callback that asks to stop, or RtAudio's JACK shutdown handler, make RtAudio
// close the stream from a thread it starts and does not wait for). A stream
// error or a JACK server that lets the stream go is only recorded where it
// happens; the block callback then plays silence, and the stream's own
// closing thread stops and closes the stream and then tells the error handler.
// RtAudio's error callback has no stream of its own, so its text waits
// process-wide for the next block of the running stream (a second text
// replaces the first); an error that ends the stream at once is taken at once.
namespace platform::asio {

class sound_device_stream {
 public:
  using block_handler = std::function<void(int block_frames)>;
  // Called on the stream's closing thread, once the stream that failed is
  // closed, with the error's text.
  using error_handler = std::function<void(const std::string& text)>;

  sound_device_stream();
  ~sound_device_stream();
  sound_device_stream(const sound_device_stream&) = delete;
  sound_device_stream& operator=(const sound_device_stream&) = delete;

  // Opens and starts the device's outputs (at most output_channels of them,
  // at least one) at that rate and block size, stopping a stream already
  // running. Empty when it runs, otherwise what went wrong (a rate the device
  // does not offer, a device gone, an error of the sound API); it is then stopped.
  std::string start(const sound_device& device, int output_channels, int sample_rate, int block_frames);
  void stop();
  bool is_running() const;
  // What the running stream got, which may differ from what was asked
  // (the API may round the block size); 0 while stopped.
  int get_sample_rate() const;
  int get_block_frames() const;
  int get_output_channel_count() const;
  // The device the stream was last started on.
  sound_device get_device() const;
  void set_block_handler(block_handler handler);
  void set_error_handler(error_handler handler);
  std::int64_t get_blocks_played() const;
  // Streams closed because of an error since this one was made.
  std::int64_t get_failures() const;

  // The body of RtAudio's stream callback for a block of `frames`: a pending
  // stream error makes the stream fail (the handler is not called for that
  // block or any later one); otherwise the block handler runs while the
  // stream runs. It never asks RtAudio to stop.
  void deliver_block(int frames);
  // The body of RtAudio's error callback: keeps the text for the next block,
  // replacing one not yet delivered; an error after which no block comes
  // (`ends_stream`) makes the running stream fail at once.
  static void report_stream_error(const std::string& text, bool ends_stream = false);
  // Records the failure of the running stream (on any thread, without
  // waiting); the closing thread closes it and tells the error handler.
  void fail(const std::string& text);

 private:
  void close_stream();
  void run_closer();
  // The stream's failure, if any, while control_mutex_ is held; clears it.
  std::string take_failure();

  // Taken by start, stop and the closing thread, before driver_mutex_.
  std::mutex control_mutex_;
  // Held while the running flag changes and across each block handler call.
  std::mutex driver_mutex_;
  mutable std::mutex mutex_;
  std::condition_variable failed_or_quit_;
  std::unique_ptr<RtAudio> audio_;
  bool running_ = false;
  bool failed_ = false;
  bool quit_ = false;
  std::string failure_;
  int sample_rate_ = 0;
  int block_frames_ = 0;
  int output_channels_ = 0;
  sound_device device_;
  block_handler handler_;
  error_handler error_handler_;
  std::atomic<std::int64_t> blocks_played_{0};
  std::atomic<std::int64_t> failures_{0};
  std::thread closer_;
};

}  // namespace platform::asio
