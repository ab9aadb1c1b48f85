#include "oxel/string_utils.h"

namespace oxel::string_utils {

std::vector<std::string> split(const std::string& text, char delimiter, bool keep_delimiter) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t found = text.find(delimiter, start);
    const std::size_t end = found == std::string::npos ? text.size() : found;
    if (end > start) {
      std::string piece = text.substr(start, end - start);
      if (keep_delimiter && found != std::string::npos) piece += delimiter;
      pieces.push_back(std::move(piece));
    }
    if (found == std::string::npos) break;
    start = found + 1;
  }
  return pieces;
}

}  // namespace oxel::string_utils
