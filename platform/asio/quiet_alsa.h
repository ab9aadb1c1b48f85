#pragma once

#include <alsa/asoundlib.h>

namespace platform::asio {

// ALSA prints its own complaints (no card 0, no default control) to the
// console while RtAudio asks it for devices; what matters reaches us as
// RtAudio's errors. While this object lives ALSA prints nothing.
class quiet_alsa {
 public:
  quiet_alsa() { snd_lib_error_set_handler(&ignore); }
  ~quiet_alsa() { snd_lib_error_set_handler(nullptr); }
  quiet_alsa(const quiet_alsa&) = delete;
  quiet_alsa& operator=(const quiet_alsa&) = delete;

 private:
  static void ignore(const char*, int, const char*, int, const char*, ...) {}
};

}  // namespace platform::asio
