#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace oxel {

// Base of objects that log on a channel of their own (sockets, host
// information). Messages go through the log manager; an optional per-second
// limit keeps a noisy object from flooding the log.
class loggable {
 public:
  loggable() = default;
  virtual ~loggable() = default;
  loggable(const loggable&) = delete;
  loggable& operator=(const loggable&) = delete;

  // The dotted channel under which this object logs.
  virtual std::string get_log_channel() const = 0;

  // Writes one entry at `level` (0 INFO, 1 WARNING, 2 ERROR) on this object's
  // channel, unless the object is disabled or over its limit for this second.
  void log(const std::string& text, int level);

  // Messages accepted per second; -1 means unlimited.
  void set_message_limit(int messages_per_second);
  void set_log_enabled(bool enabled);
  bool is_log_enabled() const;

 private:
  mutable std::recursive_mutex log_mutex_;
  std::int32_t message_limit_ = -1;
  std::int32_t window_count_ = 0;
  std::int64_t window_start_ms_ = 0;
  bool enabled_ = true;
};

}  // namespace oxel
