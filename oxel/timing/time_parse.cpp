// Timecodes as the operator types them into time fields.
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
// Fields longer than this would overflow the sums of set_timecode.
constexpr std::size_t max_field_digits = 9;

// A field of digits, optionally after a '-' that makes it count as 0; an empty field is 0.
bool read_field(const std::string& text, std::int64_t& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.size() > max_field_digits) return false;
  value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  if (negative) value = 0;
  return true;
}

// The fields of the text from the right: frames, seconds, minutes, hours.
bool read_fields(const std::string& text, std::array<std::int64_t, field_count>& fields) {
  fields.fill(0);
  std::vector<std::string> parts;
  if (text.find(':') != std::string::npos) {
    std::size_t start = 0;
    for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', start)) {
      parts.push_back(text.substr(start, colon - start));
      start = colon + 1;
    }
    parts.push_back(text.substr(start));
    if (parts.size() > field_count) return false;
  } else {
    // Pairs of digits from the right; whatever is left over is the hours.
    std::size_t end = text.size();
    while (end > 0 && parts.size() + 1 < field_count) {
      const std::size_t start = end >= 2 ? end - 2 : 0;
      parts.insert(parts.begin(), text.substr(start, end - start));
      end = start;
    }
    if (end > 0) parts.insert(parts.begin(), text.substr(0, end));
  }
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!read_field(parts[parts.size() - 1 - i], fields[i])) return false;
  return true;
}

}  // namespace

bool time::parse(const std::string& text, time& value) {
  if (text.empty()) return false;
  const char sign = text[0] == '+' || text[0] == '-' ? text[0] : '\0';
  const std::string body = sign ? text.substr(1) : text;
  bool has_digit = false;
  for (char c : body) has_digit = has_digit || std::isdigit(static_cast<unsigned char>(c));
  if (!has_digit) return false;
  std::array<std::int64_t, field_count> fields{};
  if (!read_fields(body, fields)) return false;
  const time parsed(fields[3], fields[2], fields[1], fields[0]);
  if (sign == '+')
    value += parsed;
  else if (sign == '-')
    value -= parsed;
  else
    value = parsed;
  return true;
}

time time::from_timecode_text(const std::string& text, const time& start) {
  time value = start;
  parse(text, value);
  return value;
}

}  // namespace oxel::timing
