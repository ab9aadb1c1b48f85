#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The settings file's text form: "profile=<name>" and "0x<hex id>=<decimal
// value>" lines; blank lines and lines starting with '#' are ignored.
namespace platform::nvapi::detail {

inline constexpr std::size_t max_settings_file_bytes = 64 * 1024;

struct settings_document {
  std::string profile_name;  // UTF-8
  std::map<std::uint32_t, std::uint32_t> values;
};

struct parse_report {
  int bad_lines = 0;
  int first_bad_line = 0;  // 1-based; 0 when none
};

// Lines that are not understood are counted and skipped; a later line of the
// same setting or the profile wins.
settings_document parse_settings(const std::string& text, parse_report& report);
std::string format_settings(const settings_document& doc);

}  // namespace platform::nvapi::detail
