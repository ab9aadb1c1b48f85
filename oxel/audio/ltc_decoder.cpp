/*
 * A thread object that checks once whether an audio device runs, and otherwise serves its settings
 * and current code to callers through atomics and a mutex.
 */
#include "oxel/audio/ltc_decoder.h"

#include "oxel/audio/audio_device_manager.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel {

// Started in the body, once the members that run uses are initialised.
ltc_decoder::ltc_decoder(int input_id) : threading::thread(thread_name), input_id_(input_id) { start(nullptr); }

// The thread must have ended before the members it uses are destroyed.
ltc_decoder::~ltc_decoder() { join(); }

void ltc_decoder::run(void*) {
  if (singleton<audio::audio_device_manager>::get_instance()->is_any_device_running()) return;
  no_device_.store(true);
  singleton<log_manager>::get_instance()->add_message(
      std::string(no_device_message) + " for time code input " + std::to_string(input_id_), INFO,
      "io.audio.ltc_decoder");
}

void ltc_decoder::set_frame_rate(double frames_per_second) {
  // NaN fails this test as well, so the previous rate stays.
  if (frames_per_second > 0.0) frame_rate_.store(frames_per_second);
}

ltc_decoder::code_stamp ltc_decoder::get_current_code() const {
  const std::lock_guard<std::mutex> lock(code_mutex_);
  return current_;
}

int ltc_decoder::get_second_value() const {
  return static_cast<int>(get_current_code().code.get_seconds());
}

std::int64_t ltc_decoder::get_last_code() const {
  const timing::time code = get_current_code().code;
  // Two decimal digits per field: 01:02:03:04 gives 1020304.
  return ((code.get_hours() * 100 + code.get_minutes()) * 100 + code.get_seconds()) * 100 + code.get_frames();
}

}  // namespace oxel
