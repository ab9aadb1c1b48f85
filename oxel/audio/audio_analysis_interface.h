#pragma once

// The audio analysis I/O module, reached through its singleton.
class audio_analysis_interface {
 public:
  audio_analysis_interface() = default;
  audio_analysis_interface(const audio_analysis_interface&) = delete;
  audio_analysis_interface& operator=(const audio_analysis_interface&) = delete;
};
