#pragma once

#include <optional>
#include <string>

#include "platform/os/proc_stats.h"

namespace platform::os::detail {

// From the text of /proc/stat: its "cpu" line summed into idle, kernel, user.
std::optional<system_times> parse_proc_stat(const std::string& text);

// From the text of /proc/meminfo: (MemTotal - MemAvailable) in percent of MemTotal.
std::optional<unsigned> parse_memory_load(const std::string& text);

}  // namespace platform::os::detail
