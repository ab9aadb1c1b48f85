#pragma once

namespace oxel {

// Severity of a log message; the values are stored and used as bit positions.
enum log_level : int {
  INFO = 0,
  WARNING = 1,
  ERROR = 2,
  DEBUG = 3,
  ANDROID = 4,
};

// Number of levels.
inline constexpr int log_level_all = 5;

// "INFO", "WARNING", ... for a valid level, "" for any other value.
const char* log_level_text(int level);

}  // namespace oxel
