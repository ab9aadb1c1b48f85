#include "oxel/string_utils.h"

namespace oxel::string_utils {
namespace {

// Position of the last "/" or "\", or npos.
std::size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

// Position of the dot that starts the file name's extension, or npos. A dot in
// a folder name is not an extension ("v1.2/clip" has none).
std::size_t extension_dot(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return dot;
  const std::size_t separator = last_separator(path);
  if (separator != std::string::npos && separator > dot) return std::string::npos;
  return dot;
}

}  // namespace

std::string get_extension(const std::string& path) {
  const std::size_t dot = extension_dot(path);
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string remove_extension(const std::string& path) {
  return path.substr(0, extension_dot(path));
}

std::string remove_trailing_slashes(const std::string& path) {
  const std::size_t last = path.find_last_not_of("/\\");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string get_file_name(const std::string& path, bool keep_extension) {
  const std::string trimmed = keep_extension ? path : remove_extension(path);
  const std::size_t separator = last_separator(trimmed);
  return separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
}

bool get_parent_folder(const std::string& path, std::string& folder) {
  const std::size_t separator = last_separator(path);
  if (separator == std::string::npos || separator < 2) return false;
  folder = remove_trailing_slashes(path).substr(0, separator);
  return true;
}

}  // namespace oxel::string_utils
