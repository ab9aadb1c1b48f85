#pragma once

#include <string>

namespace oxel::detail {

// Kinds of line for the element-tree reader.
enum xml_line_kind : int {
  xml_not_a_tag = -1,
  xml_open_tag = 0,
  xml_close_tag = 1,
  xml_empty_element = 2,
  xml_processing_instruction = 3,
};

// The kind of the first tag of the line. A tag line is longer than 2
// characters, has a '<' that is not its last character and a later '>', and
// its first character that is not in `skipped` lies between the two.
int classify_xml_line(const std::string& line, const char* skipped = " <");

// True, and `end` just past it, when the line begins with the closing tag
// of `tag` ("</tag>") with nothing but blanks or '<' before it.
bool starts_with_close_tag(const std::string& line, const std::string& tag, std::size_t& end);

}  // namespace oxel::detail
