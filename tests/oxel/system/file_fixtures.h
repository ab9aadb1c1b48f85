/*
 * Small POSIX helpers with which the file tests prepare and inspect a folder without going through
 * the code under test.
 */
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace oxel::test {

inline void write_text_file(const std::string& path, const std::string& content) {
  // Missing parent folders are not created; the stream then fails silently and no file appears.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

inline std::string read_text_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  // A missing file also gives an empty string, so pair this with path_exists when the difference
  // matters.
  return content.str();
}

inline bool path_exists(const std::string& path) {
  struct stat status {};
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(path.c_str(), &status) == 0;
}

inline bool is_symlink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

inline std::string link_target(const std::string& path) {
  char buffer[4096];
  const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
  // readlink adds no terminating zero, so the returned length has to bound the string.
  return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

// Sets a file's last-write (and last-access) time to a POSIX time.
inline bool set_write_time(const std::string& path, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace oxel::test
