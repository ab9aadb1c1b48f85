/*
 * Holds the shadows in one list per key, each shadow owning its sessions, and finds them by
 * position for the selection or by id for paths and playback. A session id leads to its shadow,
 * the session's type to a root folder, and these with the session's file name to the recording
 * that play_at hands to the attached handler. Ids are counted across the lists, because lookups by
 * session id search them all and take the first match. Root folders must be set before a rescan,
 * which otherwise leaves the recordings list empty.
 */
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_text_internal.h"

#include <algorithm>
#include <filesystem>

#include "oxel/file_utils.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::shadow {

namespace {

// Gives get_label something lasting to refer to when a key has no folder.
const std::string no_label;

// The extension is lowered before the comparison, so "A.SDW" and "a.sdw" are treated alike.
bool is_recording(const std::filesystem::path& path) {
  return string_utils::to_lower(path.extension().string()) == shadow_session::recording_extension;
}

// The entries of a folder in name order; an unreadable folder gives none.
std::vector<std::filesystem::directory_entry> sorted_entries(const std::filesystem::path& folder,
                                                             bool recursive) {
  // Errors go to the error code instead of being thrown; one met midway ends the walk and keeps
  // the entries found so far.
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code error;
  if (recursive) {
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
      entries.push_back(*it);
  } else {
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
      entries.push_back(*it);
  }
  // Directory order is unspecified. Sorting gives an unchanged folder the same positions at each
  // rescan, which a selection kept by index relies on.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path() < b.path(); });
  return entries;
}

}  // namespace

// Both lists exist from the start, so get_sessions has list 1 to fall back on.
shadow_manager::shadow_manager() {
  lists_[recordings_key];
  lists_[custom_key];
  add_new_shadow();
}

void shadow_manager::set_label(std::int32_t key, const std::string& folder) { labels_[key] = folder; }

const std::string& shadow_manager::get_label(std::int32_t key) const {
  const auto found = labels_.find(key);
  return found == labels_.end() ? no_label : found->second;
}

const std::vector<shadow>* shadow_manager::find_list(std::int32_t key) const {
  const auto found = lists_.find(key);
  return found == lists_.end() ? nullptr : &found->second;
}

std::vector<shadow>& shadow_manager::get_sessions(std::int32_t key) {
  const auto found = lists_.find(key);
  return found != lists_.end() ? found->second : lists_[recordings_key];
}

int shadow_manager::get_session_count(std::int32_t key) const {
  const std::vector<shadow>* list = find_list(key);
  return list == nullptr ? 0 : static_cast<int>(list->size());
}

std::vector<shadow_session> shadow_manager::get_all_shadows() const {
  std::vector<shadow_session> sessions;
  if (const std::vector<shadow>* list = find_list(custom_key))
    for (const shadow& s : *list) sessions.insert(sessions.end(), s.sessions.begin(), s.sessions.end());
  return sessions;
}

// The pointer refers into the list's vector and goes stale once that list grows or is cleared.
shadow* shadow_manager::get_shadow(int index, std::int32_t key) {
  std::vector<shadow>& list = get_sessions(key);
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<std::size_t>(index)];
}

shadow* shadow_manager::get_current_shadow() { return get_shadow(ssi_, sst_); }

shadow_session* shadow_manager::get_current_session() {
  shadow* current = get_current_shadow();
  return current == nullptr ? nullptr : current->get_session(current->sssi);
}

std::int32_t shadow_manager::get_current_session_index() {
  const shadow* current = get_current_shadow();
  return current == nullptr ? -1 : current->sssi;
}

void shadow_manager::select_session(std::int32_t shadow_id, std::int32_t key) {
  const std::vector<shadow>& list = get_sessions(key);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].s_id == shadow_id) {
      ssi_ = static_cast<std::int32_t>(i);
      sst_ = key;
      return;
    }
  }
}

// The shadow's index is kept while the list changes. When the new list is shorter than that index
// no session is selected, but the key has still changed.
void shadow_manager::select_item(int index, std::int32_t key) {
  sst_ = key;
  if (shadow* current = get_current_shadow()) current->select_session(index);
}

// Starting at -1 makes the first id 0. With ids 0 and 4 in one list and 7 in the other, the next
// is 8.
std::int32_t shadow_manager::get_next_session_id() const {
  std::int32_t highest = -1;
  for (const auto& [key, list] : lists_)
    for (const shadow& s : list)
      for (const shadow_session& session : s.sessions) highest = std::max(highest, session.id);
  return highest + 1;
}

std::int32_t shadow_manager::get_next_shadow_id() const {
  std::int32_t highest = -1;
  for (const auto& [key, list] : lists_)
    for (const shadow& s : list) highest = std::max(highest, s.s_id);
  return highest + 1;
}

shadow& shadow_manager::add_shadow(std::int32_t key, shadow s, bool renumber_sessions, bool select) {
  if (s.s_id == -1) s.s_id = get_next_shadow_id();
  if (renumber_sessions) {
    // Numbered one after the other: the sessions of `s` are not in a list yet.
    std::int32_t next = get_next_session_id();
    for (shadow_session& session : s.sessions) session.id = next++;
  }
  // The sessions are given the key's type before the shadow is moved into the list, since
  // get_session_folder picks the root by that type.
  s.set_session_type(key);
  std::vector<shadow>& list = lists_[key];
  list.push_back(std::move(s));
  if (select) ssi_ = static_cast<std::int32_t>(list.size()) - 1;
  sst_ = key;
  // The reference holds only until the list next grows or is cleared.
  return list.back();
}

// With "Shadow 1" and "Shadow 3" present, the loop stops at 2 and fills the gap. It must end, as
// the list can carry only finitely many labels.
shadow& shadow_manager::add_new_shadow() {
  const std::vector<shadow>& custom = lists_[custom_key];
  std::string label;
  for (int n = 1;; ++n) {
    label = "Shadow " + std::to_string(n);
    const bool taken =
        std::any_of(custom.begin(), custom.end(), [&](const shadow& s) { return s.lbl == label; });
    if (!taken) break;
  }
  return add_shadow(custom_key, shadow(label, get_next_shadow_id()), true, true);
}

void shadow_manager::forget_custom_shadows() {
  lists_[custom_key].clear();
  ssi_ = 0;
  sst_ = custom_key;
  add_new_shadow();
}

std::string shadow_manager::get_session_folder(std::int32_t session_id) const {
  if (session_id < 0) return {};
  for (const auto& [key, list] : lists_) {
    for (const shadow& s : list) {
      const int index = s.find_session(session_id);
      if (index < 0) continue;
      // The root comes from the session's own type, not from the key of the list it was found in.
      const std::string& root = get_label(s.sessions[static_cast<std::size_t>(index)].type);
      // Without a root the result stays empty, so callers don't mistake a bare folder for a full
      // path.
      return root.empty() ? std::string() : file_utils::build_path(root, s.get_folder());
    }
  }
  return {};
}

std::string shadow_manager::get_session_label(std::int32_t session_id) const {
  if (session_id < 0) return {};
  for (const auto& [key, list] : lists_)
    for (const shadow& s : list) {
      const int index = s.find_session(session_id);
      if (index >= 0) return s.sessions[static_cast<std::size_t>(index)].lbl;
    }
  return {};
}

std::string shadow_manager::get_session_path(std::int32_t session_id) const {
  if (session_id < 0) return {};
  for (const auto& [key, list] : lists_)
    for (const shadow& s : list) {
      const int index = s.find_session(session_id);
      if (index < 0) continue;
      const shadow_session& session = s.sessions[static_cast<std::size_t>(index)];
      const std::string folder = get_session_folder(session_id);
      if (folder.empty() || session.fn.empty()) return {};
      return file_utils::build_path(folder, session.fn);
    }
  return {};
}

// True means that the recording was handed to the player; the handler returns nothing, so a
// failure to start is not seen here.
bool shadow_manager::play_at(std::int32_t session_id, std::int64_t offset_ms) {
  const std::string path = get_session_path(session_id);
  std::string problem;
  if (path.empty()) {
    problem = "has no recording file";
  } else {
    std::error_code error;
    // The error code form reports an unreachable path as a missing recording instead of throwing.
    if (!std::filesystem::is_regular_file(file_utils::convert_path_separators(path, false), error))
      problem = "has no recording at " + path;
    else if (!replay_handler_)
      problem = "cannot be replayed: no player is attached";
  }
  if (!problem.empty()) {
    // An unknown id (a clip without a session) is not worth a log entry.
    if (!get_session_label(session_id).empty() || !path.empty())
      detail::log_warning("session " + std::to_string(session_id) + " " + problem);
    return false;
  }
  // An offset of -250 is raised to 0, the start of the recording.
  replay_handler_(path, std::max<std::int64_t>(offset_ms, 0));
  return true;
}

// Only folders directly below the root become shadows, and recordings lying loose in the root are
// passed over. A file at walk/day1/a.sdw belongs to the shadow "walk". The old list is dropped
// first, so pointers into it are stale afterwards and its sessions are numbered anew.
void shadow_manager::rescan_recordings() {
  lists_[recordings_key].clear();
  const std::string& root = get_label(recordings_key);
  if (root.empty()) return;
  for (const auto& folder : sorted_entries(file_utils::convert_path_separators(root, false), false)) {
    std::error_code error;
    if (!folder.is_directory(error)) continue;
    const std::string label = folder.path().filename().string();
    for (const auto& file : sorted_entries(folder.path(), true))
      if (file.is_regular_file(error) && is_recording(file.path()))
        load_session_file(file.path().string(), recordings_key, label);
  }
}

void shadow_manager::load_session_file(const std::string& path, std::int32_t key,
                                       const std::string& label) {
  std::vector<shadow>& list = lists_[key];
  // Files with the same label share one shadow, so a folder's second recording joins the shadow
  // made for its first.
  auto owner = std::find_if(list.begin(), list.end(), [&](const shadow& s) { return s.lbl == label; });
  shadow* target = nullptr;
  if (owner != list.end()) {
    target = &*owner;
  } else {
    // The id -1 asks add_shadow for the next free one.
    shadow made(label, -1);
    made.dn = label + "/";
    target = &add_shadow(key, std::move(made), false, false);
  }

  // The session's path is kept relative to its shadow's folder below the key's root.
  const std::string folder = file_utils::build_path(get_label(key), target->get_folder());
  const std::string normal_path = file_utils::convert_path_separators(path, false);
  const std::string normal_folder =
      string_utils::remove_trailing_slashes(file_utils::convert_path_separators(folder, false));
  // The bare file name is the fallback for a recording outside the shadow's folder. For the folder
  // "rec/walk", the path "rec/walk/day1/a.sdw" has a slash at position 8 and gives "day1/a.sdw",
  // while "rec/walk2/a.sdw" has a "2" there and keeps the fallback. The size test comes first so
  // that this position exists.
  std::string relative = string_utils::get_file_name(normal_path, true);
  if (!get_label(key).empty() && normal_path.size() > normal_folder.size() &&
      normal_path.compare(0, normal_folder.size(), normal_folder) == 0 &&
      normal_path[normal_folder.size()] == '/')
    relative = normal_path.substr(normal_folder.size() + 1);

  // The session goes straight into the shadow without passing through add_shadow, so its key and a
  // fresh id must be given here.
  shadow_session session("", "", key, get_next_session_id());
  session.lbl = string_utils::get_file_name(normal_path, false);
  session.fn = relative;
  target->sessions.push_back(std::move(session));
}

}  // namespace oxel::shadow
