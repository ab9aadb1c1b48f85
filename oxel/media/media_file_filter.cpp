#include "oxel/media/media_file_filter.h"

namespace oxel::media {
namespace {

std::vector<std::string> split_dropping_empty(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find(separator, start);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > start) parts.push_back(text.substr(start, stop - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> parse_file_filter(const std::string& filter) {
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  const std::vector<std::string> parts = split_dropping_empty(filter, '\0');
  if (parts.size() < 2) return groups;
  for (std::size_t k = 0; 2 * k + 1 < parts.size(); ++k)
    groups.emplace_back(parts[2 * k], split_dropping_empty(parts[2 * k + 1], ';'));
  return groups;
}

}  // namespace oxel::media
