#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "oxel/threading/thread.h"

namespace oxel {

// Decodes linear time code from the audio channel of one time-code input.
// No audio device is driven yet: the decoding thread starts with the object,
// finds no device, says so once and ends; deleting the object joins it.
class ltc_decoder : public threading::thread {
 public:
  static constexpr const char* thread_name = "ltc_decoder";
  static constexpr const char* no_device_message = "ltc_decoder : no device";

  // `input_id` is the id of the time-code input it serves.
  explicit ltc_decoder(int input_id);
  ~ltc_decoder() override;
  ltc_decoder(const ltc_decoder&) = delete;
  ltc_decoder& operator=(const ltc_decoder&) = delete;

  int get_input_id() const { return input_id_; }
  // True once the thread has found that no device runs.
  bool has_reported_no_device() const { return no_device_.load(); }
  // Decoding runs only while switched on, with the input's settings.
  void set_enabled(bool on) { enabled_.store(on); }
  bool is_enabled() const { return enabled_.load(); }
  void set_settings(int frame_rate, int device, int channel) {
    frame_rate_.store(frame_rate);
    device_.store(device);
    channel_.store(channel);
  }
  int get_frame_rate() const { return frame_rate_.load(); }
  int get_device() const { return device_.load(); }
  int get_channel() const { return channel_.load(); }
  // The last decoded code (HHMMSSFF) and its stamp in milliseconds; 0 until
  // a code was decoded.
  std::int64_t get_last_code() const { return last_code_.load(); }
  std::int64_t get_last_stamp() const { return last_stamp_.load(); }

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  int input_id_;
  std::atomic<bool> no_device_{false};
  std::atomic<bool> enabled_{false};
  std::atomic<int> frame_rate_{30000};
  std::atomic<int> device_{-1};
  std::atomic<int> channel_{1};
  std::atomic<std::int64_t> last_code_{0};
  std::atomic<std::int64_t> last_stamp_{0};
};

}  // namespace oxel
