#pragma once

#include <cstdint>
#include <memory>

namespace oxel::oglui {
class file_browser_entry;
}

namespace oxel::oglui::detail {

// True when the entry is a folder whose last write time differs from `now`
// and lies after `last_check` (FILETIME values, differences unsigned).
bool is_modified_since(const std::shared_ptr<file_browser_entry>& entry, std::uint64_t now,
                       std::uint64_t last_check);

}  // namespace oxel::oglui::detail
