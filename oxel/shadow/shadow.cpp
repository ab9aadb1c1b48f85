#include "oxel/shadow/shadow.h"

#include <algorithm>

#include "oxel/file_utils.h"
#include "oxel/shadow/shadow_names.h"
#include "oxel/shadow/shadow_text_internal.h"

namespace oxel::shadow {

shadow::shadow(const std::string& label, std::int32_t id)
    : s_id(id), lbl(label), dn(make_dated_name(label, date_time::get_local_time()) + "/") {}

std::string shadow::get_folder() const { return cn.empty() ? dn : file_utils::build_path(cn, dn); }

shadow_session* shadow::get_session(int index) {
  if (index < 0 || index >= static_cast<int>(sessions.size())) return nullptr;
  return &sessions[static_cast<std::size_t>(index)];
}

const shadow_session* shadow::get_session(int index) const {
  return const_cast<shadow*>(this)->get_session(index);
}

int shadow::find_session(std::int32_t session_id) const {
  for (std::size_t i = 0; i < sessions.size(); ++i)
    if (sessions[i].id == session_id) return static_cast<int>(i);
  return -1;
}

void shadow::select_session(int index) {
  const int last = static_cast<int>(sessions.size()) - 1;
  sssi = index > last ? last : index;
}

std::ostream& shadow::write(std::ostream& out, const shadow& s) {
  out << "<shadow>\n"
      << "<lbl>\n" << s.lbl << "\n</lbl>\n"
      << "<s_id>\n" << s.s_id << "\n</s_id>\n"
      << "<dn>\n" << s.get_folder() << "\n</dn>\n"
      << "<cn>\n" << s.cn << "\n</cn>\n"
      // The selection as reading keeps it: a shadow without sessions has none
      // selected (-1) whatever its index says, so the file reads back the same.
      << "<sssi>\n" << std::min(s.sssi, static_cast<std::int32_t>(s.sessions.size()) - 1) << "\n</sssi>\n";
  for (const shadow_session& session : s.sessions) {
    out << "<ss_item>\n";
    shadow_session::write(out, session);
    out << "</ss_item>\n";
  }
  out << "\n</shadow>\n";
  return out;
}

std::istream& shadow::read(std::istream& in, shadow& s) {
  if (!xml_utils::read_open_tag(in, "shadow")) return in;
  s.sessions.clear();
  std::int32_t sssi_read = -1;
  std::string token;
  while (in >> token && token != "</shadow>") {
    if (token == "<lbl>") {
      // Stored as read: the folder named by <dn> is where the recordings are.
      xml_utils::read_line_value(in, "lbl", s.lbl);
    } else if (token == "<s_id>") {
      xml_utils::read_close_tag(in, "s_id", s.s_id);
    } else if (token == "<dn>") {
      xml_utils::read_line_value(in, "dn", s.dn);
    } else if (token == "<cn>") {
      xml_utils::read_line_value(in, "cn", s.cn);
    } else if (token == "<sssi>") {
      xml_utils::read_close_tag(in, "sssi", sssi_read);
    } else if (token == "<ss_item>") {
      shadow_session session("", "", 0, -1);
      shadow_session::read(in, session);
      s.sessions.push_back(std::move(session));
      in >> token;
      detail::check_closing_tag(token, "</ss_item>");
    }
  }
  detail::check_closing_tag(token, "</shadow>");
  // <dn> is written with cn in front of it; kept so, the folder would hold cn twice.
  std::string parent = s.cn;
  while (!parent.empty() && file_utils::is_path_separator(parent.back())) parent.pop_back();
  if (!parent.empty() && s.dn.size() > parent.size() && s.dn.compare(0, parent.size(), parent) == 0 &&
      file_utils::is_path_separator(s.dn[parent.size()]))
    s.dn.erase(0, parent.size() + 1);
  s.select_session(sssi_read);
  return in;
}

}  // namespace oxel::shadow
