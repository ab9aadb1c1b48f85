#pragma once

#include <string>
#include <vector>

namespace oxel::win32::detail {

inline constexpr unsigned restart_delay_ms = 4000;
inline constexpr const char* default_launcher_name = "start_process";

struct launch_plan {
  std::string launcher;                // the program to run after the pause
  std::vector<std::string> arguments;  // its argv: launcher, program, program's arguments
};

// What restart_program runs: the launcher with this program's command line,
// whose first argument is replaced by the executable's absolute path (the
// working folder may have changed since the start).
launch_plan plan_restart(const std::string& launcher, const std::string& executable_directory,
                         const std::string& executable_path,
                         const std::vector<std::string>& command_line);

}  // namespace oxel::win32::detail
