#pragma once

namespace oxel::audio {

// The audio devices, an I/O module reached through its singleton.
class audio_device_manager {
 public:
  audio_device_manager() = default;
  audio_device_manager(const audio_device_manager&) = delete;
  audio_device_manager& operator=(const audio_device_manager&) = delete;
};

}  // namespace oxel::audio
