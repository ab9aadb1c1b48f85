#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "oxel/threading/thread.h"
#include "oxel/timing/time.h"

namespace oxel {

// Decodes linear time code from the audio channel of one time-code input.
// No decoding is done yet: the thread starts with the object and ends at
// once, saying so once when no audio device runs; deleting the object joins
// it. The settings are kept; the current code stays at time 0 with stamp 0.
class ltc_decoder : public threading::thread {
 public:
  static constexpr const char* thread_name = "ltc_decoder";
  static constexpr const char* no_device_message = "ltc_decoder : no device";

  // The last decoded frame: its time code and the system time in
  // milliseconds at which it was read (0: nothing decoded yet).
  struct code_stamp {
    timing::time code;
    std::int64_t stamp_ms = 0;
  };

  // `input_id` is the id of the time-code input it serves.
  explicit ltc_decoder(int input_id);
  ~ltc_decoder() override;
  ltc_decoder(const ltc_decoder&) = delete;
  ltc_decoder& operator=(const ltc_decoder&) = delete;

  int get_input_id() const { return input_id_; }
  // True once the thread has found that no device runs.
  bool has_reported_no_device() const { return no_device_.load(); }

  // Decoding on or off; off by default.
  void enable(bool on) { enabled_.store(on); }
  bool is_enabled() const { return enabled_.load(); }
  // Frames per second of the time code to expect; values of 0 or less are refused.
  void set_frame_rate(double frames_per_second);
  double get_frame_rate() const { return frame_rate_.load(); }
  // The audio device and its channel that carry the time code.
  void set_device(int device) { device_.store(device); }
  int get_device() const { return device_.load(); }
  void set_channel(int channel) { channel_.store(channel); }
  int get_channel() const { return channel_.load(); }
  // The last decoded code with the moment it was read.
  code_stamp get_current_code() const;
  // The seconds field (0 to 59) of the last decoded code.
  int get_second_value() const;
  // The last decoded code as HHMMSSFF and its stamp in milliseconds; 0 until
  // a code was decoded.
  std::int64_t get_last_code() const;
  std::int64_t get_last_stamp() const { return get_current_code().stamp_ms; }

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  int input_id_;
  std::atomic<bool> no_device_{false};
  std::atomic<bool> enabled_{false};
  std::atomic<double> frame_rate_{25.0};
  std::atomic<int> device_{-1};
  std::atomic<int> channel_{0};
  mutable std::mutex code_mutex_;
  code_stamp current_;
};

}  // namespace oxel
