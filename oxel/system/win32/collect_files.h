#pragma once

#include <string>
#include <vector>

namespace oxel::win32 {

// Lists what lies below each folder for the archive writer: the files, plus the
// paths of empty and leaf folders that callers drop by their missing extension.
// Hidden entries (names starting with '.') below the given folders are left out.
std::vector<std::string> collect_files(const std::vector<std::string>& folders);

}  // namespace oxel::win32
