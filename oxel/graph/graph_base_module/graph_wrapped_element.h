#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/xml_utils.h"

namespace oxel::graph {

// The saved form of a module class whose family base has an element of its
// own: "<tag>", "<base>", the family's element, "</base>", "</tag>".
inline void write_wrapped_element(std::ostream& out, const std::string& tag,
                                  const std::function<void(std::ostream&)>& write_family) {
  out << xml_utils::get_open_tag_line(tag) << "<base>\n";
  write_family(out);
  out << "</base>\n" << xml_utils::get_close_tag_line(tag);
}

// Reads that form: without "<tag>" first the stream is rewound for another
// reader; other tokens are skipped; each "base" section is the family's
// element. A missing closing tag is logged, naming `module`, and reading goes on.
inline void read_wrapped_element(std::istream& in, const std::string& tag,
                                 const std::function<void(std::istream&)>& read_family, const graph_module& module) {
  const std::string open = xml_utils::get_open_tag(tag);
  const std::string close = xml_utils::get_close_tag(tag);
  const std::streampos at = in.tellg();
  std::string token;
  if (!(in >> token) || token != open) {
    in.clear();
    in.seekg(at);
    return;
  }
  while (token != close && in >> token) {
    if (token != "<base>") continue;
    read_family(in);
    token.clear();
    in >> token;
    if (token != "</base>") check_record_close(token, "</base>", module.record_name());
  }
  if (token != close) check_record_close(token_met(in, token), close, module.record_name());
}

}  // namespace oxel::graph
