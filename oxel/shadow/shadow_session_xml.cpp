#include "oxel/shadow/shadow_session.h"
#include "oxel/shadow/shadow_text_internal.h"
#include "oxel/string_utils.h"

namespace oxel::shadow {

std::ostream& shadow_session::write(std::ostream& out, const shadow_session& session) {
  out << "<shadow_session>\n"
      << "<fn>\n" << xml_utils::escape_text(session.fn) << "\n</fn>\n"
      << "<lbl>\n" << xml_utils::escape_text(session.lbl) << "\n</lbl>\n"
      << "<type>\n" << session.type << "\n</type>\n"
      << "<id>\n" << session.id << "\n</id>\n"
      << "<tl>\n" << xml_utils::escape_text(session.tl) << "\n</tl>\n"
      << "<desc>\n" << xml_utils::escape_text(session.desc) << "\n</desc>\n"
      << "\n</shadow_session>\n";
  return out;
}

std::istream& shadow_session::read(std::istream& in, shadow_session& session) {
  if (!xml_utils::read_open_tag(in, "shadow_session")) return in;
  const xml_utils::record_scope record = detail::record(
      [&session] { return "recorded session \"" + session.lbl + "\" (id " + std::to_string(session.id) + ")"; });
  std::string token;
  while (in >> token && token != "</shadow_session>") {
    if (token == "<fn>") {
      xml_utils::read_line_value(in, "fn", session.fn);
    } else if (token == "<lbl>") {
      xml_utils::read_line_value(in, "lbl", session.lbl);
    } else if (token == "<type>") {
      xml_utils::read_close_tag(in, "type", session.type);
    } else if (token == "<id>") {
      xml_utils::read_close_tag(in, "id", session.id);
    } else if (token == "<tl>") {
      xml_utils::read_line_value(in, "tl", session.tl);
    } else if (token == "<desc>") {
      session.desc = string_utils::read_escaped_text(in, "</desc>");
    }
  }
  detail::check_closing_tag(xml_utils::token_met(in, token), "</shadow_session>");
  return in;
}

}  // namespace oxel::shadow
