#pragma once

#include <charconv>
#include <ostream>
#include <string>

#include "oxel/xml_utils.h"

// The tagged-text records of the sliders and the time bar.
namespace oxel::oglui::detail {

// A number as the shortest text that reads back as the same value.
template <typename Real>
std::string exact_text(Real value) {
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
