#pragma once

#include <string>
#include <vector>

namespace platform::os {

// The arguments this process was started with, program name first
// (/proc/self/cmdline); empty when unknown.
std::vector<std::string> get_own_command_line();

// The absolute path of the running executable (/proc/self/exe); empty when unknown.
std::string get_own_executable_path();

// Runs `program` with `arguments` (argv[0] first) after `delay_ms`, from a
// process of its own session that outlives the caller and keeps only its
// standard output and error. The arguments go straight to execv, never
// through a shell. False when that process could not be made.
bool spawn_detached(const std::string& program, const std::vector<std::string>& arguments,
                    unsigned delay_ms);

namespace detail {
// Splits the NUL-separated text of /proc/<pid>/cmdline.
std::vector<std::string> split_command_line(const std::string& raw);
}  // namespace detail

}  // namespace platform::os
