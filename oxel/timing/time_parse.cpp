// Timecodes as an operator types them.
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/timing/time.h"

namespace oxel::timing {
namespace {

// Hours, minutes, seconds and frames.
constexpr std::size_t field_count = 4;
// Longer fields would overflow the microsecond arithmetic long before they mean anything.
constexpr std::size_t max_field_digits = 9;

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool all_digits(const std::string& text) {
  if (text.empty() || text.size() > max_field_digits) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The fields from the right (frames first); false when the text is not a timecode.
bool split_fields(const std::string& text, std::array<std::int64_t, field_count>& fields) {
  std::vector<std::string> parts;
  if (text.find(':') != std::string::npos) {
    std::size_t start = 0;
    while (true) {
      const std::size_t colon = text.find(':', start);
      parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    if (parts.size() > field_count) return false;
  } else {
    // Pairs of digits from the right; whatever is left over counts as hours.
    std::string rest = text;
    while (rest.size() > 2 && parts.size() + 1 < field_count) {
      parts.insert(parts.begin(), rest.substr(rest.size() - 2));
      rest.erase(rest.size() - 2);
    }
    parts.insert(parts.begin(), rest);
  }
  fields.fill(0);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[parts.size() - 1 - i];
    if (!all_digits(part)) return false;
    fields[i] = std::stoll(part);
  }
  return true;
}

}  // namespace

bool time::parse(const std::string& text, time& value) {
  std::string body = trimmed(text);
  if (body.empty()) return false;
  const char sign = body.front() == '+' || body.front() == '-' ? body.front() : '\0';
  if (sign != '\0') body = trimmed(body.substr(1));
  std::array<std::int64_t, field_count> fields{};
  if (!split_fields(body, fields)) return false;
  const time typed(fields[3], fields[2], fields[1], fields[0]);
  if (sign == '+')
    value += typed;
  else if (sign == '-')
    value -= typed;
  else
    value = typed;
  return true;
}

}  // namespace oxel::timing
