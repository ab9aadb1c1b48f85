#pragma once

#include <string>
#include <utility>
#include <vector>

namespace oxel::media {

// The groups of a file dialog's filter text: NUL-separated parts taken two by
// two, a label and its ';'-separated patterns (empty parts and patterns
// dropped; a last label without patterns is dropped). Fewer than two parts
// give an empty list.
std::vector<std::pair<std::string, std::vector<std::string>>> parse_file_filter(const std::string& filter);

}  // namespace oxel::media
