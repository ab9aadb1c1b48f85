#include "oxel/system/win32/system_tools.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdlib>

namespace oxel::win32 {

bool write_to_event_log(const std::string& source, const std::string& message, int event_type) {
  const int priority = event_type == -1 ? LOG_INFO : LOG_ERR;
  openlog(source.c_str(), LOG_PID, LOG_USER);
  syslog(priority, "%s", message.c_str());
  closelog();
  return true;
}

void restart_program(const std::string& /*launcher*/) { _exit(0); }

}  // namespace oxel::win32
