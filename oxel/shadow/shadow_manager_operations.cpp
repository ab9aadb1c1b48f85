// The catalogue's editing operations, exports and imports.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "oxel/file_utils.h"
#include "oxel/log_manager.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_text_internal.h"
#include "oxel/shadow/shadow_names.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/file_operations.h"

namespace oxel::shadow {

namespace {

using detail::log_warning;

std::string without_slash(const std::string& path) { return string_utils::remove_trailing_slashes(path); }

// `path` with `suffix` appended unless its lower-case form holds it already.
std::string with_suffix(const std::string& path, const std::string& suffix) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(suffix) == std::string::npos ? path + suffix : path;
}

// Writes the descriptor at `path`, then turns `path` into a folder holding
// the files of `folder` and the descriptor under its own name.
bool pack_export(const std::string& path, const std::string& text, const std::string& folder) {
  {
    std::ofstream out(file_utils::convert_path_separators(path, false), std::ios::binary);
    if (!out) return false;
    out << text;
    if (!out) return false;
  }
  const std::string pack = string_utils::remove_extension(path) + ".export";
  bool packed = win32::copy_directory(without_slash(folder), pack);
  packed = packed && win32::copy_file(path, file_utils::build_path(pack, string_utils::get_file_name(path, true), ""));
  win32::delete_file(path);
  if (!packed || !win32::rename_file(pack, path)) {
    win32::delete_directory(pack, true);
    log_warning("the export to " + path + " failed");
    return false;
  }
  return true;
}

// The descriptor of an export folder: the file of the folder's name inside it
// (or `path` itself when it is that file).
std::string descriptor_path(const std::string& path) {
  const std::string folder = without_slash(path);
  const std::string inside = file_utils::build_path(folder, string_utils::get_file_name(folder, true), "");
  std::ifstream probe(file_utils::convert_path_separators(inside, false));
  return probe ? inside : folder;
}

// Reads the record between `open` and `close` of an export descriptor.
std::string read_export(const std::string& path, const std::string& open_tag) {
  std::ifstream in(file_utils::convert_path_separators(descriptor_path(path), false), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const std::size_t start = all.find(open_tag);
  return start == std::string::npos ? std::string() : all.substr(start + open_tag.size());
}

// Copies the export folder's files into `destination`, the descriptor left out.
bool unpack_export(const std::string& path, const std::string& destination) {
  const std::string descriptor = descriptor_path(path);
  const std::string folder = descriptor == without_slash(path) ? file_utils::get_path_directory(descriptor) : path;
  win32::make_directories(file_utils::get_path_directory(without_slash(destination)), true);
  if (!win32::copy_directory(without_slash(folder), without_slash(destination))) return false;
  win32::delete_file(file_utils::build_path(destination, string_utils::get_file_name(descriptor, true), ""));
  return true;
}

}  // namespace

void shadow_manager::remove_shadow(int index) {
  shadow* s = get_shadow(index, custom_key);
  if (s == nullptr) return;
  const std::string& root = get_label(custom_key);
  const std::string folder = file_utils::build_path(root, s->get_folder(), "");
  if (is_below(folder, root)) win32::delete_directory(without_slash(folder), true);
  std::vector<shadow>& list = lists_[custom_key];
  list.erase(list.begin() + index);
}

void shadow_manager::rename_shadow(int index, const std::string& label) {
  if (shadow* s = get_shadow(index, custom_key)) s->set_label(label);
}

void shadow_manager::move_shadow(int from, int to) {
  std::vector<shadow>& list = lists_[custom_key];
  if (from < 0 || from >= static_cast<int>(list.size())) return;
  to = std::clamp(to, 0, static_cast<int>(list.size()) - 1);
  shadow moved = std::move(list[static_cast<std::size_t>(from)]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(moved));
}

void shadow_manager::select_session_in_current(int index) {
  if (shadow* current = get_current_shadow()) current->select_session(index);
}

std::string shadow_manager::get_current_session_path() {
  const shadow_session* session = get_current_session();
  return session == nullptr ? std::string() : get_session_path(session->id);
}

bool shadow_manager::export_session(std::string path) {
  if (path.empty()) return false;
  path = with_suffix(path, ".ssd");
  const shadow_session* session = get_current_session();
  if (session == nullptr) return false;
  std::ostringstream text;
  text << "<shadow_session_export>\n<se_session>\n";
  shadow_session::write(text, *session);
  text << "\n</se_session>\n</shadow_session_export>";
  return pack_export(path, text.str(), file_utils::get_path_directory(get_session_path(session->id)));
}

bool shadow_manager::export_shadow(std::string path) {
  if (path.empty()) return false;
  path = with_suffix(path, ".shd");
  const shadow* s = get_current_shadow();
  if (s == nullptr) return false;
  std::ostringstream text;
  text << "<shadow_export>\n<se_shadow>\n";
  shadow::write(text, *s);
  text << "\n</se_shadow>\n</shadow_export>";
  return pack_export(path, text.str(), file_utils::build_path(get_label(custom_key), s->get_folder(), ""));
}

bool shadow_manager::import_shadow(const std::string& path) {
  std::istringstream in(read_export(path, "<se_shadow>"));
  shadow s("Shadow", -1);
  s.sessions.clear();
  s.dn.clear();
  shadow::read(in, s);
  if (s.dn.empty() || !is_contained_name(s.dn) || !is_contained_name(s.cn)) {
    log_warning("no shadow to import from " + path);
    return false;
  }
  s.s_id = -1;
  const std::string destination = file_utils::build_path(get_label(custom_key), s.get_folder(), "");
  if (!is_below(destination, get_label(custom_key)) || !unpack_export(path, destination)) {
    log_warning("the recordings of " + path + " cannot be copied into place");
    return false;
  }
  add_shadow(custom_key, std::move(s), true, true);
  return true;
}

bool shadow_manager::import_session(const std::string& path) {
  shadow* target = sst_ == custom_key ? get_current_shadow() : nullptr;
  std::istringstream in(read_export(path, "<se_session>"));
  shadow_session session("", "", custom_key, -1);
  shadow_session::read(in, session);
  if (target == nullptr || session.fn.empty() || !is_contained_name(session.fn)) {
    log_warning("no session to import from " + path + " into a custom shadow");
    return false;
  }
  session.type = custom_key;
  const std::string destination = file_utils::get_path_directory(
      file_utils::build_path(file_utils::build_path(get_label(custom_key), target->get_folder(), ""), session.fn, ""));
  if (!is_below(destination, get_label(custom_key)) || !unpack_export(path, destination)) {
    log_warning("the recording of " + path + " cannot be copied into place");
    return false;
  }
  target->sessions.push_back(std::move(session));
  target->sessions.back().id = get_next_session_id();
  target->select_session(static_cast<int>(target->sessions.size()) - 1);
  return true;
}

}  // namespace oxel::shadow
