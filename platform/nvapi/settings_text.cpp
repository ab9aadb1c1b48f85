/*
 * Converts between the settings file's text and a settings_document. Parsing is tolerant line by
 * line: a bad line is counted in the report and the rest is still read. The number parsers write
 * their result only on success.
 */
#include <cctype>
#include <cstdio>

#include "platform/nvapi/settings_internal.h"

namespace platform::nvapi::detail {
namespace {

bool parse_hex_id(const std::string& key, std::uint32_t& id) {
  // The prefix and one to eight digits: eight hex digits fill 32 bits exactly, so the sum below
  // cannot overflow.
  if (key.size() < 3 || key.size() > 10 || key[0] != '0' || (key[1] != 'x' && key[1] != 'X')) return false;
  std::uint32_t v = 0;
  for (std::size_t i = 2; i < key.size(); ++i) {
    const char c = key[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // For "0x1F" the digits give 1, then 1 * 16 + ('f' - 'a' + 10) = 31.
    v = v * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                ? c - '0'
                                                : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  id = v;
  return true;
}

bool parse_decimal(const std::string& text, std::uint32_t& value) {
  // Ten digits are enough for any 32-bit value and cannot overflow the 64-bit sum; the range test
  // then accepts 4294967295 and refuses 4294967296.
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

settings_document parse_settings(const std::string& text, parse_report& report) {
  settings_document doc;
  int line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Steps over the newline, so a final newline does not produce an extra empty line.
    start = end + 1;
    ++line_number;
    // Files with CRLF line ends would otherwise fail in parse_decimal on the trailing '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Splits at the first '=', so a profile name may itself contain one.
    const std::size_t equals = line.find('=');
    bool understood = false;
    if (equals != std::string::npos) {
      const std::string key = line.substr(0, equals);
      const std::string value = line.substr(equals + 1);
      std::uint32_t id = 0;
      std::uint32_t number = 0;
      if (key == "profile") {
        doc.profile_name = value;
        understood = true;
      } else if (parse_hex_id(key, id) && parse_decimal(value, number)) {
        doc.values[id] = number;
        understood = true;
      }
    }
    if (!understood) {
      if (report.bad_lines++ == 0) report.first_bad_line = line_number;
    }
  }
  return doc;
}

std::string format_settings(const settings_document& doc) {
  std::string text = "# Driver settings of the global profile: 0x<setting id>=<value>\n";
  text += "profile=" + doc.profile_name + "\n";
  // The map is ordered by id, so equal documents give identical text.
  for (const auto& [id, value] : doc.values) {
    // The longest line, "0xFFFFFFFF=4294967295" with its newline and terminator, takes 23 bytes.
    char line[40];
    std::snprintf(line, sizeof line, "0x%08X=%u\n", id, value);
    text += line;
  }
  return text;
}

}  // namespace platform::nvapi::detail
