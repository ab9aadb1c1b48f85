#pragma once

#include <string>

namespace oxel::win32 {

// Reports a message to the system log under `source`. Event types: -1 or 4
// information, 2 warning, 1 error. False, with an ERROR log entry, when the
// report fails.
bool write_to_event_log(const std::string& source, const std::string& message, int event_type);

}  // namespace oxel::win32
