#pragma once

#include <string>
#include <vector>

namespace oxel::string_utils {

// The pieces of `text` between occurrences of `delimiter`; empty pieces are
// dropped, and with keep_delimiter each piece ends with the delimiter that closed it.
std::vector<std::string> split(const std::string& text, char delimiter, bool keep_delimiter);

}  // namespace oxel::string_utils
