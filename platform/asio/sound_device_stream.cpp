#include "platform/asio/sound_device_stream.h"

#include <RtAudio.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/asio/quiet_alsa.h"

namespace platform::asio {

namespace {

// RtAudio's error callback carries no stream, so its text waits here, and
// the stream it can only be about is the one running.
std::mutex pending_error_mutex;
std::string pending_error;
sound_device_stream* running_stream = nullptr;

std::string take_pending_error() {
  std::lock_guard lock(pending_error_mutex);
  return std::exchange(pending_error, {});
}

// A warning waits for the next block, which aborts the stream; after any
// other error RtAudio has stopped the stream itself and no block follows,
// so the stream hears of it now.
void on_stream_error(RtAudioError::Type type, const std::string& text) {
  sound_device_stream::report_stream_error(text);
  if (type == RtAudioError::WARNING) return;
  sound_device_stream* stream = nullptr;
  {
    std::lock_guard lock(pending_error_mutex);
    stream = running_stream;
  }
  if (stream != nullptr) stream->deliver_block(0);
}

void set_running_stream(sound_device_stream* stream) {
  std::lock_guard lock(pending_error_mutex);
  running_stream = stream;
}

int on_stream_block(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
  auto* stream = static_cast<sound_device_stream*>(user);
  if (output != nullptr) {
    const auto samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(stream->get_output_channel_count());
    std::memset(output, 0, samples * sizeof(float));
  }
  return stream->deliver_block(static_cast<int>(frames));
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

sound_device_stream::sound_device_stream() = default;
sound_device_stream::~sound_device_stream() { stop(); }

void sound_device_stream::report_stream_error(const std::string& text) {
  std::lock_guard lock(pending_error_mutex);
  pending_error = text;
}

std::string sound_device_stream::start(const sound_device& device, int output_channels, int sample_rate,
                                       int block_frames) {
  std::lock_guard control(control_mutex_);
  close_stream();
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
      std::lock_guard lock(mutex_);
      output_channels_ = channels;
    }
    audio->openStream(&outputs, nullptr, RTAUDIO_FLOAT32, static_cast<unsigned>(sample_rate), &frames,
                      &on_stream_block, this, &options, &on_stream_error);
    {
      std::lock_guard driver(driver_mutex_);
      std::lock_guard lock(mutex_);
      running_ = true;
      sample_rate_ = sample_rate;
      block_frames_ = static_cast<int>(frames);
      audio_ = std::move(audio);
    }
    set_running_stream(this);
    audio_->startStream();
    if (!is_running()) {
      close_stream();
      return "the stream did not start";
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
}

// With the running flag cleared under the driver mutex, a callback that comes
// later does nothing, and RtAudio's stop waits for one under way: the mutex is
// not held meanwhile, so that wait cannot meet a callback waiting for it.
void sound_device_stream::close_stream() {
  set_running_stream(nullptr);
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
  std::lock_guard lock(mutex_);
  output_channels_ = 0;
}

int sound_device_stream::deliver_block(int frames) {
  if (const std::string error = take_pending_error(); !error.empty()) {
    error_handler report;
    {
      std::lock_guard driver(driver_mutex_);
      std::lock_guard lock(mutex_);
      report = error_handler_;
      running_ = false;
      sample_rate_ = 0;
      block_frames_ = 0;
    }
    if (report) report(error);
    return abort_stream;
  }
  if (frames <= 0) return keep_going;
  std::lock_guard driver(driver_mutex_);
  block_handler handler;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return keep_going;
    handler = handler_;
  }
  if (handler) handler(frames);
  ++blocks_played_;
  return keep_going;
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

}  // namespace platform::asio
