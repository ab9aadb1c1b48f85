/*
 * Hands a message to the platform's system log after translating the numeric event type into a
 * severity, and logs an error of its own when that fails.
 */
#include "oxel/system/win32/event_log.h"

#include "oxel/log_stream.h"
#include "platform/os/system_log.h"

namespace oxel::win32 {

namespace {

constexpr int event_type_error = 1;
constexpr int event_type_warning = 2;

// Only 1 and 2 are singled out, so -1, 4 and unknown numbers alike become information.
platform::os::log_severity severity_of(int event_type) {
  if (event_type == event_type_error) return platform::os::log_severity::error;
  if (event_type == event_type_warning) return platform::os::log_severity::warning;
  return platform::os::log_severity::information;
}

}  // namespace

bool write_to_event_log(const std::string& source, const std::string& message, int event_type) {
  if (platform::os::write_system_log(source, message, severity_of(event_type))) return true;
  log_error.begin_message("") << "::oxel::win32::write_to_event_log error : "
                              << "cannot write to event log " << log_end;
  return false;
}

}  // namespace oxel::win32
