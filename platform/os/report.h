#pragma once

#include <string>

namespace platform::os {

// How the platform layers tell of a problem they cannot hand back to their
// caller. The layers sit below the framework's log, so the log installs a
// hook that turns each report into a log message of the same level and
// channel; until a hook is installed reports go to the standard error stream.
enum class report_level { info, warning };
using report_hook = void (*)(report_level level, const std::string& channel,
                             const std::string& text);

// Returns the hook it replaces; null puts back the standard error stream.
report_hook set_report_hook(report_hook hook);
void report(report_level level, const std::string& channel, const std::string& text);

}  // namespace platform::os
