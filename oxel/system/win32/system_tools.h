#pragma once

#include <string>

namespace oxel::win32 {

// Reports a message to the system log under `source`; type -1 is informational.
bool write_to_event_log(const std::string& source, const std::string& message, int event_type);

// Starts the restart launcher (empty: the default launcher beside the program),
// which starts this program again with the same command line after a short
// pause, and ends this process at once.
void restart_program(const std::string& launcher);

}  // namespace oxel::win32
