#pragma once

#include <string>

namespace oxel::file_utils {

// Joins a folder, a file name and an extension with one separator; stored
// paths may end in either separator, new ones are written with '/'.
std::string build_path(const std::string& folder, const std::string& name,
                       const std::string& extension = "");

// The text before the later of the last '/' and the last '\\'; the whole path
// when it has no separator.
std::string get_path_directory(const std::string& path);

// A copy with every '/' made a '\\' (to_backslash) or every '\\' made a '/'.
std::string convert_path_separators(const std::string& path, bool to_backslash);

// True for '/' and '\\', the two separators stored paths may hold.
inline bool is_path_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace oxel::file_utils
