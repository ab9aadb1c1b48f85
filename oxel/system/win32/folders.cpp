#include "oxel/system/win32/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/os/process.h"

namespace oxel::win32 {

namespace {

std::string with_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string folder_of(const std::string& path) {
  const auto separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(0, separator);
}

}  // namespace

std::string get_current_directory() {
  char path[PATH_MAX + 1] = {};
  return ::getcwd(path, sizeof path) ? std::string(path) : std::string();
}

bool change_directory(const std::string& path) { return ::chdir(with_slashes(path).c_str()) == 0; }

const std::string& get_executable_path() {
  static const std::string path = platform::os::get_own_executable_path();
  return path;
}

const std::string& get_executable_directory() {
  static const std::string folder = folder_of(get_executable_path());
  return folder;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(with_slashes(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

make_directory_result make_directory(const std::string& path) {
  make_directory_result result;
  if (path.empty()) {
    result.message = "make_directory : empty path";
    return result;
  }
  result.message = "make directory for path " + path + " failed ";
  if (::mkdir(with_slashes(path).c_str(), 0777) == 0) {
    result.code = 0;
    result.message.clear();
  } else if (errno == EEXIST) {
    result.code = 1;
    result.message += "path already exists";
  } else if (errno == ENOENT) {
    result.message += "path not found";
  } else {
    result.message += "with error (" + std::to_string(errno) + ")";
  }
  return result;
}

make_directory_result make_directories(const std::string& path, bool recursive) {
  if (!recursive || path.empty()) return make_directory(path);
  const std::string slashed = with_slashes(path);
  std::vector<std::string> parts;
  if (slashed.front() == '/') parts.push_back("");
  std::size_t start = 0;
  while (start <= slashed.size()) {
    auto end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    if (end > start) parts.push_back(slashed.substr(start, end - start));
    start = end + 1;
  }
  make_directory_result result{0, {}};
  std::string prefix;
  for (const std::string& part : parts) {
    prefix += part + "/";
    if (is_directory(prefix)) continue;
    result = make_directory(prefix);
    if (result.code == 2) break;
  }
  return result;
}

}  // namespace oxel::win32
