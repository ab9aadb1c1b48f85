#pragma once

#include <string>

namespace platform::os {

enum class log_severity { information, warning, error };

// Writes one entry to the system log (syslog) under the given source name.
bool write_system_log(const std::string& source, const std::string& message, log_severity severity);

}  // namespace platform::os
