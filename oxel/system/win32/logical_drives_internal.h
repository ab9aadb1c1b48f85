#pragma once

#include <functional>
#include <string>
#include <vector>

namespace oxel::win32::detail {

// The drives of a mount table in the form of /proc/self/mounts: "/" first,
// then every folder (`is_folder`) where a disk device ("/dev/...") is mounted,
// in table order, each once; octal escapes such as "\040" are decoded.
std::vector<std::string> drives_from_mounts(const std::string& table,
                                            const std::function<bool(const std::string&)>& is_folder);

}  // namespace oxel::win32::detail
