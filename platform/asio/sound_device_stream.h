#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/asio/sound_devices.h"

class RtAudio;

// A stream on one of the machine's sound devices through RtAudio's stream API,
// driven the way the simulated device is: a block handler called once per
// block with its size in frames, from the sound API's own thread, with start,
// stop and every handler call serialised (once stop returns no handler call
// runs or follows). It plays silence: the handler takes the blocks of the
// program's sound queues as the simulated device's does.
//
// RtAudio reports a stream error through a callback that has no stream of its
// own, so the text is kept process-wide until the next block; that block then
// hands it to the error handler, aborts the stream and the device stops. Only
// one stream is meant to run at a time.
namespace platform::asio {

class sound_device_stream {
 public:
  using block_handler = std::function<void(int block_frames)>;
  // Called on the sound API's thread with a stream error's text.
  using error_handler = std::function<void(const std::string& text)>;

  // What a block callback answers RtAudio: go on, or abort the stream.
  static constexpr int keep_going = 0;
  static constexpr int abort_stream = 2;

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

  // The body of RtAudio's stream callback for a block of `frames`: a pending
  // stream error goes to the error handler and aborts the stream (the handler
  // is not called for that block); otherwise the block handler runs while
  // the stream runs. Answers keep_going or abort_stream.
  int deliver_block(int frames);
  // The body of RtAudio's error callback: keeps the text for the next block,
  // replacing one not yet delivered.
  static void report_stream_error(const std::string& text);

 private:
  void close_stream();

  // Taken by start and stop, before driver_mutex_.
  std::mutex control_mutex_;
  // Held while the running flag changes and across each block handler call.
  std::mutex driver_mutex_;
  mutable std::mutex mutex_;
  std::unique_ptr<RtAudio> audio_;
  bool running_ = false;
  int sample_rate_ = 0;
  int block_frames_ = 0;
  int output_channels_ = 0;
  sound_device device_;
  block_handler handler_;
  error_handler error_handler_;
  std::atomic<std::int64_t> blocks_played_{0};
};

}  // namespace platform::asio
