#pragma once

#include <atomic>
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

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  int input_id_;
  std::atomic<bool> no_device_{false};
};

}  // namespace oxel
