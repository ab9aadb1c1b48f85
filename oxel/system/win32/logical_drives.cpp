// The drives of this system: the root and the mount points of disks.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/logical_drives_internal.h"

namespace oxel::win32 {
namespace {

// The mount table writes blanks, tabs, newlines and backslashes as "\ooo".
std::string decode_octal(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    text.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> detail::drives_from_mounts(const std::string& table,
                                                    const std::function<bool(const std::string&)>& is_folder) {
  std::vector<std::string> drives{"/"};
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device;
    std::string point;
    if (!(fields >> device >> point) || device.rfind("/dev/", 0) != 0) continue;
    point = decode_octal(point);
    if (point.empty() || point[0] != '/') continue;
    if (std::find(drives.begin(), drives.end(), point) != drives.end() || !is_folder(point)) continue;
    drives.push_back(point);
  }
  return drives;
}

std::vector<std::string> get_logical_drives() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream table;
  table << in.rdbuf();
  return detail::drives_from_mounts(table.str(), [](const std::string& path) { return is_directory(path); });
}

}  // namespace oxel::win32
