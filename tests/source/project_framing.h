#pragma once

#include <istream>
#include <string>

#include "header/varelo_project_data.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"

namespace oxel::test {

// A reader written from the project file's framing alone: the project token
// line, "<data>", then sections at the data block's level; the show section
// holds the show's own element, which the show's reader takes, and the
// section's closing tag follows it. True when the show was found so.
inline bool read_show_as_framed(std::istream& in, show::show_interface& show) {
  std::string line;
  if (!std::getline(in, line) || line != Varelo::data::magic_token) return false;
  std::string token;
  if (!(in >> token) || token != "<data>") return false;
  while (in >> token && token != "</data>") {
    if (token != "<show_interface>") continue;
    show::read_show_section(in, show);
    return in >> token && token == "</show_interface>";
  }
  return false;
}

}  // namespace oxel::test
