#include "oxel/shadow/shadow_names.h"

#include <cstdio>
#include <filesystem>

#include "oxel/file_utils.h"

namespace oxel::shadow {

std::string make_dated_name(const std::string& label, const date_time& when) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%04u%02u%02u_%02u%02u%02u", unsigned{when.year},
                unsigned{when.month}, unsigned{when.day}, unsigned{when.hour}, unsigned{when.minute},
                unsigned{when.second});
  return label + stamp;
}

bool is_contained_name(const std::string& name) {
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() > 1 && name[1] == ':') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool is_below(const std::string& path, const std::string& root) {
  if (root.empty() || path.empty()) return false;
  std::error_code error;
  const std::filesystem::path p =
      std::filesystem::weakly_canonical(file_utils::convert_path_separators(path, false), error);
  if (error) return false;
  const std::filesystem::path r =
      std::filesystem::weakly_canonical(file_utils::convert_path_separators(root, false), error);
  if (error) return false;
  const std::filesystem::path relative = p.lexically_relative(r);
  if (relative.empty() || relative == ".") return false;
  return *relative.begin() != "..";
}

}  // namespace oxel::shadow
