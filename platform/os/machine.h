#pragma once

#include <cstdint>
#include <string>

namespace platform::os {

// The name this process goes by as a computer: the name set with
// set_host_name, else the machine's host name; empty when it cannot be read.
std::string get_host_name();
// Makes this process go by another computer name (several servers of a
// cluster on one machine, say); empty goes back to the machine's name. Set
// it at start-up, before anything reads the name.
void set_host_name(const std::string& name);

// The kernel release as major * 10 + minor (61 for "6.1.0-18-amd64"); 0 when unknown.
int get_os_version_number();

// Raises this process's limit of memory locked in RAM by `bytes` (the hard
// limit too when the new soft limit needs it, which takes privileges).
bool grow_locked_memory_limit(std::uint64_t bytes);

namespace detail {
int version_number_from_release(const std::string& release);
}

}  // namespace platform::os
