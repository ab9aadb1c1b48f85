#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace oxel::io {

// The MIDI time code received from one input device.
class midi_time_code {
 public:
  // The last full code as the number HHMMSSFF; 0 until one was received.
  std::int64_t get_code() const;
  // Called by the receiving side for every completed code.
  void set_code(std::int64_t code);

 private:
  mutable std::mutex mutex_;
  std::int64_t code_ = 0;
};

// The MIDI I/O module, reached through its singleton. No MIDI device is
// driven yet: every input reports "no device" (once per input, as a log
// entry) and has no time code.
class midi_interface {
 public:
  static constexpr const char* no_device_message = "midi_interface : no device";

  midi_interface() = default;
  midi_interface(const midi_interface&) = delete;
  midi_interface& operator=(const midi_interface&) = delete;

  // The time code of an open input device, or null when the device is not open.
  midi_time_code* get_time_code(int device);

 private:
  std::mutex mutex_;
  std::map<int, std::unique_ptr<midi_time_code>> open_inputs_;
  std::map<int, bool> reported_;
};

}  // namespace oxel::io
