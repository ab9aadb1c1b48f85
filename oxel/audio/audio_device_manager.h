#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/io/defs.h"
#include "oxel/io/io_module.h"
#include "platform/asio/simulated_device.h"
#include "platform/asio/sound_device_stream.h"
#include "platform/asio/sound_devices.h"

namespace oxel::audio {

struct audio_block;
class audio_buffer_queue;

// The process-wide list of audio devices (through its singleton accessor), an
// I/O module. Its devices are the simulated device of platform/asio, stopped
// until started, and the machine's sound devices that RtAudio lists when the
// manager is made (or finds devices again). A running device plays one block
// of every sound source's queue per block time of its clock (the simulated
// one also per tick of a test's clock); one device plays at a time, and the
// running device is the playback device.
// OXEL_SIMULATED_AUDIO_CHANNELS (1 to 64) in the environment starts it at
// construction with that many output channels (48 kHz, 256 frames, its own
// clock); OXEL_SIMULATED_AUDIO_TONE (Hz) puts a sine of that frequency on its inputs.
class audio_device_manager : public io::io_module {
 public:
  // What a tick took from one queue.
  struct played_block {
    const audio_buffer_queue* queue = nullptr;
    std::shared_ptr<audio_block> block;
  };
  using play_observer = std::function<void(const played_block&)>;

  static constexpr const char* no_playback_device_name = "No Playback Device";
  static constexpr const char* channels_variable = "OXEL_SIMULATED_AUDIO_CHANNELS";
  static constexpr const char* tone_variable = "OXEL_SIMULATED_AUDIO_TONE";

  // One present device as the device list shows it.
  struct device_description {
    io::io_device_info info;
    int channel_count = 0;
    bool playback = false;
  };

  using device_clock = platform::asio::simulated_device::clock;
  // Lists the machine's sound devices.
  using sound_device_finder = std::function<platform::asio::sound_device_listing()>;

  // Lists the sound devices through RtAudio.
  audio_device_manager();
  explicit audio_device_manager(sound_device_finder finder);
  ~audio_device_manager() override;
  int get_type() const override { return 0; }
  audio_device_manager(const audio_device_manager&) = delete;
  audio_device_manager& operator=(const audio_device_manager&) = delete;

  // A snapshot of the present devices, in order: the simulated device while it
  // runs (a stopped one is no device), then the sound devices found, running
  // or not; empty when there is none.
  std::vector<device_description> get_devices() const;
  // The descriptions of the present devices, in the same order.
  std::vector<io::io_device_info> get_device_infos() const;
  // Channels of the device at that index of the list; 0 when there is none.
  int get_channel_count(int index) const;
  // The model name of the first playback device; "No Playback Device" without one.
  std::string get_playback_device_name() const;
  // Its output channels; 0 without one.
  int get_playback_output_channel_count() const;

  // What the simulated device reports of itself (kept while stopped).
  void set_output_channel_count(int channels);
  void set_device_id_text(std::string id);

  // True when at least one device runs.
  bool is_any_device_running() const;
  // Sample rate and buffer size in frames of the first running device; 0 when none runs.
  int get_sample_rate() const;
  int get_buffer_size() const;

  // The device plays on its own clock's thread unless the caller's clock is
  // asked for, when only tick plays.
  void start_device(int sample_rate, int buffer_size, device_clock clock = device_clock::own);
  // Opens the sound device at that index of the list on all its outputs; once
  // it runs, the simulated device stops. False, with a log entry, when there is
  // no sound device there or it cannot run so; what ran before runs on.
  bool open_device(int index, int sample_rate, int buffer_size);
  // Stops every device.
  void stop_device();
  // One block time of the device: the front block of every queue is played
  // (handed to the observer, then popped and counted). False while stopped.
  bool tick();
  // Blocks the devices have played since the manager was made.
  std::int64_t get_blocks_played() const;
  // Sees every block a tick plays (an empty function: none).
  void set_play_observer(play_observer observer);

  // Finds the sound devices again (on the I/O module's finder thread).
  void find_devices(std::vector<io::io_device_info>& found) override;

  // Input channels of the running simulated device (a sound device's inputs
  // are not taken); 0 when it does not run.
  int get_input_channel_count() const;
  // The tone the simulated device's inputs carry (Hz; 0 or less: silence).
  void set_input_tone(double frequency);
  // The last `frames` samples (-1 ... 1) of input `channel` of the first
  // running device; empty when none runs or it has no such input.
  std::vector<float> read_latest_input(int channel, int frames) const;

 private:
  void play_one_block(int block_frames);
  void take_sound_devices(platform::asio::sound_device_listing listing);

  std::vector<device_description> list_devices() const;

  sound_device_finder finder_;
  mutable std::mutex mutex_;
  // The simulated device and the sound device stream may both call
  // play_one_block for a moment while one takes over from the other.
  std::mutex play_mutex_;
  platform::asio::simulated_device device_;
  platform::asio::sound_device_stream sound_stream_;
  std::vector<platform::asio::sound_device> sound_devices_;
  std::mutex observer_mutex_;
  play_observer observer_;
};

}  // namespace oxel::audio
