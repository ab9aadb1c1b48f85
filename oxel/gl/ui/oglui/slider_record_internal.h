#pragma once

#include <charconv>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/xml_utils.h"

// The tagged-text records of the sliders and the time bar.
namespace oxel::oglui::detail {

// Reads one value after its opening tag and checks the closing tag, reporting
// a wrong one against the caller's file and line; a value that cannot be read
// leaves the member as it was.
template <typename T>
void read_element(std::istream& in, const std::string& tag, T& value, const char* file, unsigned line) {
  T read = value;
  if (in >> read) {
    value = read;
  } else {
    if (in.eof()) return;
    in.clear();
    std::string bad;
    in >> bad;
    if (bad == xml_utils::get_close_tag(tag)) return;
  }
  xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(tag), file, line);
}

// A number as the shortest text that reads back as the same value.
inline std::string exact_text(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
inline std::string exact_text(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// "<tag> " value " </tag> " on its own line; doubles keep every digit.
template <typename T>
void write_element(std::ostream& out, const std::string& tag, const T& value) {
  out << xml_utils::get_open_tag(tag) << " " << value << " " << xml_utils::get_close_tag(tag) << " \n";
}
inline void write_element(std::ostream& out, const std::string& tag, double value) {
  write_element(out, tag, exact_text(value));
}
inline void write_element(std::ostream& out, const std::string& tag, bool value) {
  write_element(out, tag, value ? 1 : 0);
}

}  // namespace oxel::oglui::detail
