#pragma once

#include <string>

namespace oxel::gl::detail {

// Whether `name` is one of the blank-separated words of `list` (a prefix of a
// longer name does not count).
inline bool has_extension(const std::string& list, const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1)) {
    const bool starts = at == 0 || list[at - 1] == ' ';
    const std::size_t end = at + name.size();
    const bool ends = end == list.size() || list[end] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace oxel::gl::detail
