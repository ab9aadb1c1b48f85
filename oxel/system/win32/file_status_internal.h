#pragma once

#include <cstdint>
#include <string>

namespace oxel::win32::detail {

// What the folder walk and the file facts need to know of one path.
struct file_status {
  bool exists = false;
  bool is_directory = false;  // after following a symbolic link
  bool is_regular = false;    // after following a symbolic link
  bool is_symlink = false;    // the path itself is a link
  std::uint64_t size = 0;
  std::uint64_t creation_time = 0;  // FILETIME; the birth time where the file system keeps one
  std::uint64_t write_time = 0;
  std::uint64_t access_time = 0;
};

// Facts of `path`, following a final symbolic link; a dangling link is
// described by the link itself (exists, neither folder nor regular file).
file_status get_file_status(const std::string& path);

// The path as this system names it: every '\\' read as a separator and
// written as '/'.
std::string native_path(const std::string& path);

// The final component of a path, trailing separators ignored.
std::string last_path_component(const std::string& path);

}  // namespace oxel::win32::detail
