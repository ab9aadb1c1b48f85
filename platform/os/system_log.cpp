#include "platform/os/system_log.h"

#include <syslog.h>

#include <mutex>

namespace platform::os {

bool write_system_log(const std::string& source, const std::string& message,
                      log_severity severity) {
  int priority = LOG_INFO;
  if (severity == log_severity::warning) priority = LOG_WARNING;
  if (severity == log_severity::error) priority = LOG_ERR;
  // openlog keeps the source pointer and is process-wide: one writer at a time.
  static std::mutex m;
  std::lock_guard lock(m);
  openlog(source.c_str(), LOG_PID, LOG_USER);
  syslog(priority, "%s", message.c_str());
  closelog();
  return true;
}

}  // namespace platform::os
