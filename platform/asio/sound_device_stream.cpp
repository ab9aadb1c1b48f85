#include "platform/asio/sound_device_stream.h"

#include <RtAudio.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <set>
#include <utility>

#include "platform/asio/jack_shutdown_watch.h"
#include "platform/asio/quiet_alsa.h"
#include "platform/os/quiet_broken_pipe.h"

namespace platform::asio {

namespace {

// RtAudio's error callback carries no stream, so its text waits here for
// the next block of the stream that is running.
std::mutex pending_error_mutex;
std::string pending_error;

// The streams that hold an open RtAudio stream, for the callbacks that come
// without one. Taken before a stream's own mutex; never held across a call
// into RtAudio.
std::mutex open_streams_mutex;
std::set<sound_device_stream*> open_streams;

std::string take_pending_error() {
  std::lock_guard lock(pending_error_mutex);
  return std::exchange(pending_error, {});
}

void set_open(sound_device_stream* stream, bool open) {
  std::lock_guard lock(open_streams_mutex);
  if (open)
    open_streams.insert(stream);
  else
    open_streams.erase(stream);
}

// JACK let the client of one of our streams go. RtAudio registers its
// shutdown handler with its stream's callback record, whose user data is
// the stream; the stream closes itself from its own thread.
bool take_jack_shutdown(void* callback_argument) {
  const auto* info = static_cast<const CallbackInfo*>(callback_argument);
  auto* stream = static_cast<sound_device_stream*>(info->userData);
  std::lock_guard lock(open_streams_mutex);
  if (open_streams.count(stream) == 0) return false;
  stream->fail("the JACK server let the stream go");
  return true;
}

// A warning waits for the next block; after any other error RtAudio has
// aborted the stream itself (on the thread that called it) and no block follows.
void on_stream_error(RtAudioError::Type type, const std::string& text) {
  sound_device_stream::report_stream_error(text, type != RtAudioError::WARNING);
}

// Always answers 0: a stream that asks RtAudio to stop is stopped from a
// thread RtAudio starts and nobody waits for.
int on_stream_block(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
  auto* stream = static_cast<sound_device_stream*>(user);
  if (output != nullptr) {
    const auto samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(stream->get_output_channel_count());
    std::memset(output, 0, samples * sizeof(float));
  }
  stream->deliver_block(static_cast<int>(frames));
  return 0;
}

// The device's place in the API's list now: where it was listed if the name
// there is still its name, otherwise wherever that name is; count when gone.
unsigned find_device(RtAudio& audio, const sound_device& device) {
  const unsigned count = audio.getDeviceCount();
  if (device.index < count && audio.getDeviceInfo(device.index).name == device.name) return device.index;
  for (unsigned index = 0; index < count; ++index)
    if (audio.getDeviceInfo(index).name == device.name) return index;
  return count;
}

std::string rate_list(const std::vector<int>& rates) {
  std::string text;
  for (const int rate : rates) text += (text.empty() ? "" : ", ") + std::to_string(rate);
  return text.empty() ? "none" : text;
}

}  // namespace

sound_device_stream::sound_device_stream() : closer_([this] { run_closer(); }) {}

sound_device_stream::~sound_device_stream() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  failed_or_quit_.notify_all();
  closer_.join();
  stop();
}

void sound_device_stream::report_stream_error(const std::string& text, bool ends_stream) {
  if (!ends_stream) {
    std::lock_guard lock(pending_error_mutex);
    pending_error = text;
    return;
  }
  std::lock_guard lock(open_streams_mutex);
  for (sound_device_stream* stream : open_streams) stream->fail(text);
}

void sound_device_stream::fail(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    if (!running_ || failed_) return;
    failed_ = true;
    failure_ = text.empty() ? "an error without a text" : text;
  }
  failed_or_quit_.notify_all();
}

std::string sound_device_stream::take_failure() {
  std::lock_guard lock(mutex_);
  failed_ = false;
  return std::exchange(failure_, {});
}

void sound_device_stream::run_closer() {
  std::unique_lock lock(mutex_);
  while (true) {
    failed_or_quit_.wait(lock, [&] { return failed_ || quit_; });
    if (quit_) return;
    lock.unlock();
    std::string failure;
    {
      std::lock_guard control(control_mutex_);
      // start or stop may have dealt with it meanwhile.
      failure = take_failure();
      if (!failure.empty()) {
        close_stream();
        ++failures_;
      }
    }
    error_handler report;
    {
      std::lock_guard state(mutex_);
      report = error_handler_;
    }
    if (!failure.empty() && report) report(failure);
    lock.lock();
  }
}

std::string sound_device_stream::start(const sound_device& device, int output_channels, int sample_rate,
                                       int block_frames) {
  std::lock_guard control(control_mutex_);
  static const bool jack_shutdown_watched = [] {
    set_jack_shutdown_watcher(&take_jack_shutdown);
    return true;
  }();
  (void)jack_shutdown_watched;
  close_stream();
  take_failure();
  {
    std::lock_guard lock(mutex_);
    device_ = device;
  }
  if (sample_rate <= 0 || block_frames <= 0) return "no sample rate or block size was given";
  if (std::find(device.sample_rates.begin(), device.sample_rates.end(), sample_rate) == device.sample_rates.end())
    return "the device does not offer " + std::to_string(sample_rate) + " Hz (it offers " +
           rate_list(device.sample_rates) + ")";
  const RtAudio::Api api = RtAudio::getCompiledApiByName(device.api);
  if (api == RtAudio::UNSPECIFIED) return "no sound API \"" + device.api + "\" in this RtAudio";
  const int channels = std::clamp(output_channels, 1, std::max(1, device.output_channels));
  // An error left over from an earlier stream is not this one's.
  take_pending_error();
  const quiet_alsa quiet;
  const platform::os::quiet_broken_pipe quiet_pipe;
  try {
    auto audio = std::make_unique<RtAudio>(api);
    audio->showWarnings(false);
    const unsigned index = find_device(*audio, device);
    if (index == audio->getDeviceCount()) return "the device is no longer there";
    RtAudio::StreamParameters outputs;
    outputs.deviceId = index;
    outputs.nChannels = static_cast<unsigned>(channels);
    RtAudio::StreamOptions options;
    options.streamName = "varelo_drevan";
    auto frames = static_cast<unsigned>(block_frames);
    {
      std::lock_guard driver(driver_mutex_);
      std::lock_guard lock(mutex_);
      output_channels_ = channels;
      audio_ = std::move(audio);
    }
    set_open(this, true);
    audio_->openStream(&outputs, nullptr, RTAUDIO_FLOAT32, static_cast<unsigned>(sample_rate), &frames,
                       &on_stream_block, this, &options, &on_stream_error);
    {
      std::lock_guard driver(driver_mutex_);
      std::lock_guard lock(mutex_);
      running_ = true;
      sample_rate_ = sample_rate;
      block_frames_ = static_cast<int>(frames);
    }
    audio_->startStream();
    // An error RtAudio reported while it started the stream.
    if (std::string failure = take_failure(); !failure.empty()) {
      close_stream();
      return failure;
    }
  } catch (const RtAudioError& error) {
    close_stream();
    return error.getMessage();
  } catch (const std::exception& error) {
    close_stream();
    return error.what();
  }
  return {};
}

void sound_device_stream::stop() {
  std::lock_guard control(control_mutex_);
  close_stream();
  // An error that came while this stream was being stopped is not told.
  take_failure();
}

// With the running flag cleared under the driver mutex, a callback that comes
// later does nothing, and RtAudio's abort waits for one under way: the mutex
// is not held meanwhile, so that wait cannot meet a callback waiting for it.
// Once closeStream returns, RtAudio has ended its callback thread (JACK's
// client is closed), so the object may go.
void sound_device_stream::close_stream() {
  const platform::os::quiet_broken_pipe quiet_pipe;
  std::unique_ptr<RtAudio> audio;
  {
    std::lock_guard driver(driver_mutex_);
    std::lock_guard lock(mutex_);
    running_ = false;
    sample_rate_ = 0;
    block_frames_ = 0;
    audio = std::move(audio_);
  }
  if (audio) {
    try {
      if (audio->isStreamRunning()) audio->abortStream();
      if (audio->isStreamOpen()) audio->closeStream();
    } catch (const RtAudioError&) {
      // Closing a stream that failed: nothing is left to undo.
    }
  }
  set_open(this, false);
  audio.reset();
  std::lock_guard lock(mutex_);
  output_channels_ = 0;
}

void sound_device_stream::deliver_block(int frames) {
  if (!is_running()) return;
  if (std::string error = take_pending_error(); !error.empty()) {
    fail(error);
    return;
  }
  std::lock_guard driver(driver_mutex_);
  block_handler handler;
  {
    std::lock_guard lock(mutex_);
    if (!running_ || failed_) return;
    handler = handler_;
  }
  if (handler) handler(frames);
  ++blocks_played_;
}

bool sound_device_stream::is_running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

int sound_device_stream::get_sample_rate() const {
  std::lock_guard lock(mutex_);
  return sample_rate_;
}

int sound_device_stream::get_block_frames() const {
  std::lock_guard lock(mutex_);
  return block_frames_;
}

int sound_device_stream::get_output_channel_count() const {
  std::lock_guard lock(mutex_);
  return output_channels_;
}

sound_device sound_device_stream::get_device() const {
  std::lock_guard lock(mutex_);
  return device_;
}

void sound_device_stream::set_block_handler(block_handler handler) {
  std::lock_guard driver(driver_mutex_);
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void sound_device_stream::set_error_handler(error_handler handler) {
  std::lock_guard lock(mutex_);
  error_handler_ = std::move(handler);
}

std::int64_t sound_device_stream::get_blocks_played() const { return blocks_played_.load(); }

std::int64_t sound_device_stream::get_failures() const { return failures_.load(); }

}  // namespace platform::asio
