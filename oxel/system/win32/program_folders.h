#pragma once

#include <string>

namespace oxel::win32 {

// The part of `path` after the working folder and its separator when the
// working folder occurs in a longer path (letter case counts); else `path`.
std::string get_relative_path(const std::string& path);

// The process working folder; empty when it cannot be read.
std::string get_current_directory();
// The working folder up to and including its first ':' (a drive such as C:);
// empty when it has none, as on this platform.
std::string get_current_drive();
// Changes the process working folder; true on success.
bool change_directory(const std::string& path);

// The program file's full path, read once per process.
std::string get_executable_path();
// The folder of the program file, beside which the install folders lie.
std::string get_executable_directory();

// The user's desktop folder (XDG_DESKTOP_DIR, else ~/Desktop), not created;
// empty when the home folder is unknown.
std::string get_desktop_directory();

// The text that begins network paths: two backslashes.
std::string get_network_prefix();

}  // namespace oxel::win32
