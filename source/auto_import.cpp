#include "header/auto_import.h"

#include <algorithm>
#include <system_error>

namespace oxel {

namespace {

// The shortest interval a typed value gives: a look a second at most.
constexpr double least_interval_minutes = 1.0 / 60.0;

}  // namespace

std::vector<std::string> auto_import_watcher::take_due_files(const auto_import_settings& settings,
                                                              std::int64_t now_ms, const held_name& held) {
  std::vector<std::string> due;
  if (!settings.running) {
    // A paused import keeps no look waiting for when it runs again.
    check_requested_ = false;
    return due;
  }
  const double minutes = std::max(settings.interval_minutes, least_interval_minutes);
  const auto interval_ms = static_cast<std::int64_t>(minutes * 60000.0);
  if (looked_ && !check_requested_ && now_ms - last_look_ms_ < interval_ms) return due;
  check_requested_ = false;
  if (settings.folder != folder_) {
    folder_ = settings.folder;
    seen_.clear();
    listed_ = false;
  }
  looked_ = true;
  last_look_ms_ = now_ms;
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(fs::path(folder_), error);
  if (error) return due;
  const bool first_look = !listed_;
  listed_ = true;
  std::map<std::string, seen_file> now_seen;
  for (const fs::directory_entry& entry : entries) {
    std::error_code entry_error;
    if (!entry.is_regular_file(entry_error) || entry_error) continue;
    const std::string name = entry.path().filename().string();
    // Hidden files are the writing programs' own (partial downloads, locks).
    if (name.empty() || name.front() == '.') continue;
    seen_file file{entry.file_size(entry_error), entry.last_write_time(entry_error)};
    if (entry_error) continue;
    now_seen[name] = file;
    const auto before = seen_.find(name);
    if (before != seen_.end() && before->second == file) continue;
    if (first_look && held && held(name)) continue;
    due.push_back(entry.path().string());
  }
  seen_ = std::move(now_seen);
  std::sort(due.begin(), due.end());
  return due;
}

}  // namespace oxel
