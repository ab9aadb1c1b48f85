/*
 * Writes and reads the part of a saved parameter that the kinds have in common, as
 * whitespace-separated tags and values. Reading first checks the opening tag, then takes the
 * elements in whatever order they come until the closing tag or a stream failure.
 */
#include "oxel/graph/auto_parameter.h"

#include <limits>

#include "oxel/xml_utils.h"

namespace oxel {

// The description is built when the lambda is called, from a reference, so the parameter must
// outlive the scope.
xml_utils::record_scope parameter_record(const auto_parameter& p) {
  return xml_utils::record_scope(xml_utils::record_scope::part, [&p] { return "parameter \"" + p.s_value + "\" (id " + std::to_string(p.id) + ")"; },
                                 &p, "graph");
}

void auto_parameter::write(std::ostream& out) const {
  out << "<auto_parameter>\n"
      << "<id>\n"
      << id << "\n</id>\n"
      << "<type>\n"
      << type() << "\n</type>\n"
      << "<s_value>\n"
      << xml_utils::escape_text(s_value) << "\n</s_value>\n"
      << "<is_visible>\n"
      << is_visible << "\n</is_visible>\n"
      << "<is_enabled>\n"
      << is_enabled << "\n</is_enabled>\n"
      << "<is_expandable>\n"
      << is_expandable << "\n</is_expandable>\n"
      << "<auto_undo_redo>\n"
      << auto_undo_redo << "\n</auto_undo_redo>\n"
      << "</auto_parameter>\n";
}

void auto_parameter::read(std::istream& in) {
  const auto start = in.tellg();
  std::string token;
  in >> token;
  if (token != "<auto_parameter>") {
    if (start != std::streampos(-1)) {
      // A read that hit the end of the stream leaves failbit set, and seekg does nothing until it
      // is cleared.
      in.clear();
      in.seekg(start);
    }
    return;
  }
  const xml_utils::record_scope record = parameter_record(*this);
  const auto closes = [&](const char* tag) {
    in >> token;
    xml_utils::record_closes(xml_utils::token_met(in, token), tag);
  };
  const auto flag = [&](bool& field, const char* tag) {
    in >> field;
    closes(tag);
  };
  // Tokens that match no branch are skipped one by one; this is how the written type element is
  // passed over.
  while (in.good() && token != "</auto_parameter>") {
    in >> token;
    if (token == "<id>") {
      in >> id;
      closes("</id>");
    } else if (token == "<s_value>") {
      // The name is the whole next line that is not empty, blanks included,
      // escaped as every saved text is (an older name, written as it
      // stood, reads the same unless it holds one of the escaped forms).
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      std::string line;
      while (std::getline(in, line)) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) break;
      }
      // An empty name is saved as a blank line, so the first non-empty line is then the closing
      // tag itself. It is kept as the token for the check below.
      if (line == "</s_value>") {
        s_value.clear();
        token = line;
      } else {
        s_value = xml_utils::unescape_text(line);
        in >> token;
      }
      xml_utils::record_closes(xml_utils::token_met(in, token), "</s_value>");
    } else if (token == "<is_visible>") {
      flag(is_visible, "</is_visible>");
    } else if (token == "<is_enabled>") {
      flag(is_enabled, "</is_enabled>");
    } else if (token == "<is_expandable>") {
      flag(is_expandable, "</is_expandable>");
    } else if (token == "<auto_undo_redo>") {
      flag(auto_undo_redo, "</auto_undo_redo>");
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</auto_parameter>");
}

}  // namespace oxel
