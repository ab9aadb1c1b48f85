#include "oxel/shadow/shadow.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "oxel/file_utils.h"
#include "oxel/log_manager.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_names.h"
#include "oxel/shadow/shadow_text_internal.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/file_operations.h"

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

namespace {

shadow_manager& manager() { return *singleton<shadow_manager>::get_instance(); }

// The folder that holds a session's recording, below the root of its type in `owner`'s folder.
std::string recording_folder(const shadow& owner, const shadow_session& session) {
  const std::string root = manager().get_label(session.type);
  return file_utils::get_path_directory(
      file_utils::build_path(file_utils::build_path(root, owner.get_folder(), ""), session.fn, ""));
}

}  // namespace

shadow_session& shadow::add_session(shadow_session session, bool new_id, bool select) {
  const std::string folder = recording_folder(*this, session);
  if (!manager().get_label(session.type).empty() && !folder.empty()) win32::make_directories(folder, true);
  if (new_id) session.id = manager().get_next_session_id();
  sessions.push_back(std::move(session));
  if (select) sssi = static_cast<std::int32_t>(sessions.size()) - 1;
  return sessions.back();
}

shadow_session& shadow::new_session(std::int32_t type, bool select) {
  std::string label = "Session 0";
  do {
    label = string_utils::increment_trailing_number(label, ' ');
  } while (std::any_of(sessions.begin(), sessions.end(), [&](const shadow_session& s) { return s.lbl == label; }));
  const std::string folder = file_utils::build_path(manager().get_label(type), get_folder(), "");
  shadow_session session(label, folder, type, manager().get_next_session_id());
  return add_session(std::move(session), false, select);
}

void shadow::copy_session_from(const shadow_session& session, const shadow& source) {
  const std::string destination = recording_folder(*this, session);
  const std::string from = recording_folder(source, session);
  sessions.push_back(session);
  sssi = static_cast<std::int32_t>(sessions.size()) - 1;
  sessions.back().id = manager().get_next_session_id();
  const std::string& root = manager().get_label(session.type);
  if (!is_below(destination, root) || !is_below(from, root)) return;
  win32::make_directories(file_utils::get_path_directory(string_utils::remove_trailing_slashes(destination)), true);
  win32::copy_directory(string_utils::remove_trailing_slashes(from), string_utils::remove_trailing_slashes(destination));
}

void shadow::remove_session(int index) {
  const shadow_session* session = get_session(index);
  if (session == nullptr) return;
  const std::string folder = recording_folder(*this, *session);
  if (is_below(folder, manager().get_label(session->type)))
    win32::delete_directory(string_utils::remove_trailing_slashes(folder), true);
  sessions.erase(sessions.begin() + index);
  select_session(sssi);
}

void shadow::set_label(const std::string& label) {
  lbl = label;
  const std::string root = manager().get_label(shadow_manager::custom_key);
  if (root.empty()) return;
  const std::string new_dn = make_dated_name(label, date_time::get_local_time()) + "/";
  // A label that would lead the folder out of the root keeps the old folder.
  if (!is_contained_name(new_dn)) {
    detail::log_warning("the folder of \"" + label + "\" would lie outside \"" + root + "\"; it keeps its name");
    return;
  }
  const std::string old_folder = string_utils::remove_trailing_slashes(file_utils::build_path(root, get_folder(), ""));
  const std::string old_dn = dn;
  dn = new_dn;
  const std::string new_folder = string_utils::remove_trailing_slashes(file_utils::build_path(root, get_folder(), ""));
  std::error_code error;
  if (old_folder == new_folder || !std::filesystem::is_directory(old_folder, error)) return;
  // The recordings stay where the saved folder name says when the folder cannot move.
  if (!win32::rename_file(old_folder, new_folder)) {
    dn = old_dn;
    detail::log_warning("\"" + old_folder + "\" could not be renamed to \"" + new_folder + "\"");
  }
}

void shadow::rename_session(int index, const std::string& label) {
  if (shadow_session* session = get_session(index)) session->set_label(label);
}

void shadow::move_session(int from, int to) {
  if (get_session(from) == nullptr) return;
  to = std::clamp(to, 0, static_cast<int>(sessions.size()) - 1);
  shadow_session moved = std::move(sessions[static_cast<std::size_t>(from)]);
  sessions.erase(sessions.begin() + from);
  sessions.insert(sessions.begin() + to, std::move(moved));
}

void shadow::set_session_type(std::int32_t type) {
  for (shadow_session& session : sessions) session.type = type;
}

std::ostream& shadow::write(std::ostream& out, const shadow& s) {
  out << "<shadow>\n"
      << "<lbl>\n" << xml_utils::escape_text(s.lbl) << "\n</lbl>\n"
      << "<s_id>\n" << s.s_id << "\n</s_id>\n"
      << "<dn>\n" << xml_utils::escape_text(s.get_folder()) << "\n</dn>\n"
      << "<cn>\n" << xml_utils::escape_text(s.cn) << "\n</cn>\n"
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
  const xml_utils::record_scope record = detail::record([&s] { return "recording \"" + s.lbl + "\""; });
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
      if (is_contained_name(session.fn))
        s.sessions.push_back(std::move(session));
      else
        detail::log_warning("a session filed outside its folder is skipped: " + session.fn);
      token.clear();
      in >> token;
      detail::check_closing_tag(token, "</ss_item>");
    }
  }
  detail::check_closing_tag(xml_utils::token_met(in, token), "</shadow>");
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
