#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>

#include "oxel/log_level.h"

namespace oxel {

// Marker that ends the calling thread's pending line: `stream << ... << log_end`.
struct log_end_marker {};
inline constexpr log_end_marker log_end{};
inline constexpr log_end_marker log_endl{};

// Builds log lines piece by piece, one pending line per thread, so that chains
// written by different threads never mix. A finished line becomes one message
// of the log manager.
class log_stream {
 public:
  explicit log_stream(log_level level);
  log_stream(const log_stream&) = delete;
  log_stream& operator=(const log_stream&) = delete;

  log_level level() const { return level_; }

  // Flushes this thread's pending line, then starts a new one on `channel`.
  log_stream& begin_message(const std::string& channel);
  log_stream& append_text(const char* text);
  log_stream& append_string(const std::string& text);
  // Formats like a default-constructed string stream (6 significant digits).
  template <typename T>
  log_stream& append_value(const T& value) {
    std::ostringstream formatted;
    formatted << value;
    return append_string(formatted.str());
  }
  // Hands this thread's pending line to the log manager.
  log_stream& end_message();

  log_stream& operator<<(const char* text) { return append_text(text); }
  log_stream& operator<<(const std::string& text) { return append_string(text); }
  log_stream& operator<<(char c) { return append_string(std::string(1, c)); }
  log_stream& operator<<(log_end_marker) { return end_message(); }
  template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
  log_stream& operator<<(T value) {
    return append_value(value);
  }

 private:
  struct pending_line {
    std::string text;
    std::string channel;
  };
  pending_line& line_of_this_thread();
  void flush_line(std::uint32_t thread_id);

  std::recursive_mutex mutex_;
  log_level level_;
  std::map<std::uint32_t, pending_line> pending_;
};

extern log_stream log_info;
extern log_stream log_warning;
extern log_stream log_error;
extern log_stream log_debug;

}  // namespace oxel
