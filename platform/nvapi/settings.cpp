/*
 * Keeps the driver settings sessions in one process-wide store and moves them between memory and
 * the settings file. Each public call locks the store's mutex for its whole length, file access
 * included, so loads, saves and changes within the process run one after another. A session handle
 * is a serial number dressed as a pointer: it is looked up in a map and must not be dereferenced.
 * Values set in a session reach the file only through drs_save_settings, and sessions do not see
 * each other's unsaved changes.
 */
#include "platform/nvapi/settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/nvapi/settings_internal.h"
#include "platform/os/atomic_file.h"
#include "platform/os/report.h"
#include "platform/os/utf8.h"

namespace platform::nvapi {
namespace {

const char* const channel = "nvapi";
const char* const default_file = "config/driver_settings.txt";

void warn(const std::string& text) { os::report(os::report_level::warning, channel, text); }

// Every session has the one global profile.
const profile global_profile = reinterpret_cast<profile>(std::uintptr_t{1});

struct store {
  std::mutex mutex;
  std::string file;  // empty: default_file
  // Starts at 1 so that no handle equals null, and only counts up, so the handle of a destroyed
  // session is not given to a later one.
  std::uintptr_t next_serial = 1;
  std::map<std::uintptr_t, detail::settings_document> sessions;
};

store& the_store() {
  static store s;
  return s;
}

detail::settings_document defaults() {
  detail::settings_document doc;
  doc.profile_name = default_global_profile;
  return doc;
}

std::string path_of(const store& s) { return s.file.empty() ? default_file : s.file; }

// The caller must hold the mutex for as long as it uses the returned pointer, since
// drs_destroy_session erases the document behind it.
detail::settings_document* find(store& s, session handle) {
  const auto it = s.sessions.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == s.sessions.end() ? nullptr : &it->second;
}

enum class read_result { ok, missing, failed };

// Appends to text, which must come in empty; after a failure it may hold part of the file and is
// not to be used.
read_result read_file(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // Only a file that does not exist counts as missing; one that exists but cannot be opened, for
    // lack of permission say, is a failure and does not turn into defaults.
    if (errno == ENOENT) return read_result::missing;
    warn("driver settings : " + path + " cannot be read: " + std::strerror(errno));
    return read_result::failed;
  }
  char buffer[4096];
  bool too_large = false;
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    // Tested before appending, so text stays within the limit: a file of exactly 65536 bytes
    // loads, one byte more is refused.
    if (text.size() + n > detail::max_settings_file_bytes) {
      too_large = true;
      break;
    }
    text.append(buffer, n);
  }
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (too_large || failed) {
    warn("driver settings : " + path +
         (too_large ? " is larger than " + std::to_string(detail::max_settings_file_bytes) + " bytes"
                    : std::string(" cannot be read")) +
         "; the settings are not loaded");
    return read_result::failed;
  }
  return read_result::ok;
}

// Replaces the target whole (platform::os::write_file_atomically).
os::atomic_write_result replace_file(const std::string& path, const std::string& text) {
  const std::filesystem::path target(path);
  std::error_code ignored;
  // A folder that cannot be created is not reported here, because the write that follows then
  // fails and carries the error. A bare file name has no parent and skips this step.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
  return os::write_file_atomically(path, text, 0644);
}

}  // namespace

status drs_create_session(session& out) {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  const std::uintptr_t serial = s.next_serial++;
  s.sessions[serial] = defaults();
  out = reinterpret_cast<session>(serial);
  return status::ok;
}

status drs_destroy_session(session handle) {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  // Destroying the same handle twice gives error the second time, as erase then finds nothing.
  return s.sessions.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0 ? status::ok : status::error;
}

status drs_load_settings(session handle) {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  detail::settings_document* doc = find(s, handle);
  if (doc == nullptr) return status::error;
  const std::string path = path_of(s);
  std::string text;
  switch (read_file(path, text)) {
    // The session's unsaved values are dropped here too, just as when a file is read.
    case read_result::missing: *doc = defaults(); return status::ok;
    // Returns before the document is touched, so after a failed load the session keeps the values
    // it had.
    case read_result::failed: return status::error;
    case read_result::ok: break;
  }
  // The parsed document replaces the session's whole, so a setting that is not in the file is gone
  // after the load.
  detail::parse_report report;
  *doc = detail::parse_settings(text, report);
  if (report.bad_lines > 0) {
    warn("driver settings : " + path + " : " + std::to_string(report.bad_lines) +
         " line(s) not understood and skipped, the first is line " +
         std::to_string(report.first_bad_line));
  }
  return status::ok;
}

status drs_save_settings(session handle) {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  const detail::settings_document* doc = find(s, handle);
  if (doc == nullptr) return status::error;
  const std::string path = path_of(s);
  if (const os::atomic_write_result written = replace_file(path, detail::format_settings(*doc)); !written) {
    warn("driver settings : " + path + " cannot be written: " + written.error.message());
    return status::error;
  }
  return status::ok;
}

status drs_get_current_global_profile(session handle, profile& out) {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  if (find(s, handle) == nullptr) return status::error;
  out = global_profile;
  return status::ok;
}

status drs_get_profile_name(session handle, profile p, std::wstring& name) {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  const detail::settings_document* doc = find(s, handle);
  if (doc == nullptr || p != global_profile) return status::error;
  name = os::utf8_to_wide(doc->profile_name);
  return status::ok;
}

status drs_get_setting(session handle, profile p, std::uint32_t id, std::uint32_t& value) {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  const detail::settings_document* doc = find(s, handle);
  // An unknown session or profile is an error, while a setting the profile lacks has its own
  // status, so a caller can fall back to a default. In both cases value stays as it was.
  if (doc == nullptr || p != global_profile) return status::error;
  const auto it = doc->values.find(id);
  if (it == doc->values.end()) return status::setting_not_found;
  value = it->second;
  return status::ok;
}

status drs_set_setting(session handle, profile p, std::uint32_t id, std::uint32_t value) {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  detail::settings_document* doc = find(s, handle);
  if (doc == nullptr || p != global_profile) return status::error;
  doc->values[id] = value;
  return status::ok;
}

void set_settings_file(const std::string& path) {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  // Takes effect at the next load or save; documents already in memory are not read again.
  s.file = path;
}

std::string settings_file() {
  store& s = the_store();
  std::lock_guard lock(s.mutex);
  return path_of(s);
}

}  // namespace platform::nvapi
