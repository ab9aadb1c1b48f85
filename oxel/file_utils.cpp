/*
 * Joins, splits and rewrites path strings as plain text, without asking the file system.
 */
#include "oxel/file_utils.h"

#include <algorithm>

namespace oxel::file_utils {

std::string build_path(const std::string& folder, const std::string& name,
                       const std::string& extension) {
  if (folder.empty()) return name + extension;
  // All trailing separators go, so "a//" and "b" give "a/b". A folder of "/" shrinks to nothing
  // and still gives "/b".
  std::size_t end = folder.size();
  while (end > 0 && is_path_separator(folder[end - 1])) --end;
  return folder.substr(0, end) + '/' + name + extension;
}

std::string get_path_directory(const std::string& path) {
  const std::size_t last = path.find_last_of("/\\");
  // A separator at the very start gives an empty directory.
  return last == std::string::npos ? path : path.substr(0, last);
}

std::string convert_path_separators(const std::string& path, bool to_backslash) {
  std::string result = path;
  if (to_backslash)
    std::replace(result.begin(), result.end(), '/', '\\');
  else
    std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

}  // namespace oxel::file_utils
