#pragma once

namespace oxel::audio {

// The process-wide list of audio devices (through its singleton accessor), an
// I/O module. No device driver is hosted yet, so no device ever runs.
class audio_device_manager {
 public:
  audio_device_manager() = default;
  audio_device_manager(const audio_device_manager&) = delete;
  audio_device_manager& operator=(const audio_device_manager&) = delete;

  // True when at least one device runs.
  bool is_any_device_running() const { return false; }
  // Sample rate and buffer size in frames of the first running device; 0 when none runs.
  int get_sample_rate() const { return 0; }
  int get_buffer_size() const { return 0; }
};

}  // namespace oxel::audio
