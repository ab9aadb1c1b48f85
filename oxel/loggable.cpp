/*
 * Passes an object's messages to the shared log manager only while the object is enabled and
 * within its quota; one mutex guards the flag and the counters.
 */
#include "oxel/loggable.h"

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel {

void loggable::log(const std::string& text, int level) {
  std::lock_guard lock(log_mutex_);
  if (!enabled_ || log_manager::is_discarding_all()) return;
  if (message_limit_ >= 0) {
    const std::int64_t now = timing::get_precise_time_ms();
    // A window starts with a message, not on the clock second: with limit 2 and a window opened at
    // 5000 ms, a third message at 5900 is dropped and one at 6000 opens the next window. Limit 0
    // drops everything.
    if (now - window_start_ms_ >= 1000) {
      window_start_ms_ = now;
      window_count_ = 0;
    }
    if (window_count_ >= message_limit_) return;
    ++window_count_;
  }
  singleton<log_manager>::get_instance()->add_message(text, level, get_log_channel());
}

void loggable::set_message_limit(int messages_per_second) {
  std::lock_guard lock(log_mutex_);
  message_limit_ = messages_per_second;
  window_count_ = 0;
  window_start_ms_ = 0;
}

void loggable::set_log_enabled(bool enabled) {
  std::lock_guard lock(log_mutex_);
  enabled_ = enabled;
}

bool loggable::is_log_enabled() const {
  std::lock_guard lock(log_mutex_);
  return enabled_;
}

}  // namespace oxel
