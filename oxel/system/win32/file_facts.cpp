/*
 * Answers questions about one path from the status record that get_file_status returns. The status
 * is read afresh for each question, so two answers in a row may differ when the file changes
 * between them. The functions that fill an entry check before they write, so the entry stays as it
 * was when they return false. Times remain FILETIME values until file_time_to_date_time converts
 * them.
 */
#include "oxel/system/win32/file_facts.h"

#include <time.h>

#include "oxel/system/file_browser_entry.h"
#include "oxel/system/win32/file_status_internal.h"
#include "oxel/system/win32/file_time.h"

namespace oxel::win32 {

// A pipe, a device or a dangling link counts as a file here, while get_file_info accepts regular
// files only.
bool is_file(const std::string& path) {
  const auto status = detail::get_file_status(path);
  return status.exists && !status.is_directory;
}

bool is_directory(const std::string& path) { return detail::get_file_status(path).is_directory; }

bool get_file_info(const std::string& path, oglui::file_browser_entry& entry) {
  const auto status = detail::get_file_status(path);
  if (status.is_directory) return get_folder_info(path, entry);
  if (!status.exists || !status.is_regular) return false;
  // Splits at the last separator of either kind: "a/b/c.txt" gives the name "c.txt" and the folder
  // "a/b"; without a separator the folder is empty.
  const std::size_t last = path.find_last_of("/\\");
  entry.name = last == std::string::npos ? path : path.substr(last + 1);
  entry.folder = last == std::string::npos ? std::string() : path.substr(0, last);
  entry.is_folder = false;
  entry.creation_time = status.creation_time;
  entry.modification_time = status.write_time;
  entry.access_time = status.access_time;
  entry.type_text = "file";
  entry.size = status.size;
  return true;
}

bool get_folder_info(const std::string& path, oglui::file_browser_entry& entry) {
  const auto status = detail::get_file_status(path);
  if (!status.is_directory) return false;
  const std::string name = detail::last_path_component(path);
  // Names starting with a dot are hidden, except ".", which is too short for the size test, and
  // "..".
  const bool hidden = name.size() > 1 && name[0] == '.' && name != "..";
  if (hidden) return false;
  entry.name = name;
  entry.folder = path;
  entry.is_folder = true;
  entry.creation_time = status.creation_time;
  entry.modification_time = status.write_time;
  entry.access_time = status.access_time;
  entry.type_text = "File folder";
  entry.size = 0;
  return true;
}

// Both read the status directly rather than through get_file_info, which would
// draw an entry id from the shared counter for a throw-away entry.
std::uint64_t get_file_size(const std::string& path) {
  const auto status = detail::get_file_status(path);
  return status.is_regular ? status.size : 0;
}

std::uint64_t get_file_write_time(const std::string& path) {
  const auto status = detail::get_file_status(path);
  return status.is_regular || status.is_directory ? status.write_time : 0;
}

date_time file_time_to_date_time(std::uint64_t file_time) {
  const unix_time t = unix_time_from_file_time(file_time);
  return date_time::from_time_point(static_cast<std::time_t>(t.seconds),
                                    static_cast<long>(t.nanoseconds));
}

std::uint64_t get_file_time_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return file_time_from_unix(now.tv_sec, now.tv_nsec);
}

}  // namespace oxel::win32
