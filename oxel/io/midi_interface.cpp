#include "oxel/io/midi_interface.h"

#include <string>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::io {

std::int64_t midi_time_code::get_code() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return code_;
}

void midi_time_code::set_code(std::int64_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  code_ = code;
}

midi_time_code* midi_interface::get_time_code(int device) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = open_inputs_.find(device);
  if (found != open_inputs_.end()) return found->second.get();
  if (!reported_[device]) {
    reported_[device] = true;
    singleton<log_manager>::get_instance()->add_message(
        std::string(no_device_message) + " for input " + std::to_string(device), INFO, "io.midi");
  }
  return nullptr;
}

}  // namespace oxel::io
