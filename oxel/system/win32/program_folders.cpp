#include "oxel/system/win32/program_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "oxel/file_utils.h"
#include "oxel/system/win32/file_status_internal.h"

namespace oxel::win32 {
namespace {

std::string read_executable_path() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string home_directory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
    return user->pw_dir;
  return {};
}

// The desktop entry of the XDG user-dirs file: an absolute path or one under
// $HOME, quoted; empty when the file has none.
std::string read_xdg_desktop_entry(const std::string& home) {
  std::string config_home;
  if (const char* value = std::getenv("XDG_CONFIG_HOME"); value != nullptr && *value == '/')
    config_home = value;
  else if (!home.empty())
    config_home = home + "/.config";
  else
    return {};
  std::ifstream file(config_home + "/user-dirs.dirs");
  const std::string key = "XDG_DESKTOP_DIR=\"";
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) != 0) continue;
    const std::size_t close = line.find('"', key.size());
    if (close == std::string::npos) return {};
    std::string value = line.substr(key.size(), close - key.size());
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) return {};
      value = home + value.substr(5);
    }
    return value.empty() || value[0] != '/' ? std::string() : value;
  }
  return {};
}

}  // namespace

std::string get_relative_path(const std::string& path) {
  const std::string folder = get_current_directory();
  if (folder.empty() || folder.size() >= path.size()) return path;
  // The folder counts only where a separator closes it, so /home/a does not
  // match inside /home/ab/x and the root folder / keeps the path's first letter.
  const bool closed = file_utils::is_path_separator(folder.back());
  for (std::size_t found = path.find(folder); found != std::string::npos;
       found = path.find(folder, found + 1)) {
    const std::size_t end = found + folder.size();
    if (closed) return path.substr(end);
    if (end < path.size() && file_utils::is_path_separator(path[end])) return path.substr(end + 1);
  }
  return path;
}

std::string get_current_directory() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return buffer.data();
}

std::string get_current_drive() {
  const std::string folder = get_current_directory();
  const std::size_t colon = folder.find(':');
  return colon == std::string::npos ? std::string() : folder.substr(0, colon + 1);
}

bool change_directory(const std::string& path) {
  return chdir(detail::native_path(path).c_str()) == 0;
}

std::string get_executable_path() {
  static const std::string path = read_executable_path();
  return path;
}

std::string get_executable_directory() {
  static const std::string folder = file_utils::get_path_directory(get_executable_path());
  return folder;
}

std::string get_desktop_directory() {
  const std::string home = home_directory();
  const std::string configured = read_xdg_desktop_entry(home);
  if (!configured.empty()) return configured;
  return home.empty() ? std::string() : home + "/Desktop";
}

std::string get_network_prefix() { return "\\\\"; }

}  // namespace oxel::win32
