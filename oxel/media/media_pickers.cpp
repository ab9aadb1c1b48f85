/*
 * Opens the file import and folder dialogs, and interprets the folder answer that comes back as an
 * event. Requests go through run_dialog, which calls the runner set by set_file_dialog_runner or,
 * when none is set, the toolkit's own dialog. The root folder is not passed to the dialog, so it
 * is applied on both sides: choose_start_folder picks the start, and directory_choice checks the
 * answer.
 */
#include "oxel/media/media_pickers.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/log_stream.h"
#include "platform/os/desktop.h"
#include "oxel/media/media_controller.h"


namespace oxel::media {
namespace {

namespace fs = std::filesystem;

// Guards the function held by runner(); both are function statics, so they are built on first use
// whatever the order of static initialization.
std::mutex& runner_mutex() {
  static std::mutex mutex;
  return mutex;
}

file_dialog_runner& runner() {
  static file_dialog_runner function;
  return function;
}

void run_dialog(int id, const std::vector<oglui::file_filter>& filters, const std::string& start_folder, int mode,
                const std::string& title, const std::string& confirm_label, bool import_folders) {
  file_dialog_runner function;
  {
    // The runner is copied under the lock and called after it is released, so a runner may itself
    // call set_file_dialog_runner without deadlocking.
    std::lock_guard lock(runner_mutex());
    function = runner();
  }
  if (function)
    function(id, filters, start_folder, mode, title, confirm_label, import_folders);
  else
    oglui::run_file_dialog(id, filters, start_folder, mode, title, confirm_label, import_folders);
}

bool is_folder(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

// True when `path` is `root` or lies below it (both resolved).
bool is_within(const std::string& path, const std::string& root) {
  // Compares whole path components, not characters: "/media/ab" is not within "/media/a". A path
  // that cannot be resolved counts as outside.
  std::error_code error;
  const fs::path p = fs::weakly_canonical(path, error);
  if (error) return false;
  const fs::path r = fs::weakly_canonical(root, error);
  if (error) return false;
  auto at = p.begin();
  for (auto part = r.begin(); part != r.end(); ++part) {
    // A root written with a trailing slash can end in an empty component, which would match
    // nothing in the path.
    if (part->empty()) continue;
    if (at == p.end() || *part != *at) return false;
    ++at;
  }
  return true;
}

}  // namespace

void set_file_dialog_runner(file_dialog_runner function) {
  std::lock_guard lock(runner_mutex());
  runner() = std::move(function);
}

// Reads NUL-separated pairs of name and patterns up to an empty name or the end of the text.
// "Images\0*.png;*.jpg\0\0" gives one entry, "Images", with two patterns; a name with nothing
// after it gives an entry without patterns.
std::vector<oglui::file_filter> parse_dialog_filter(const std::string& filter) {
  std::vector<oglui::file_filter> entries;
  std::size_t at = 0;
  while (at < filter.size()) {
    const std::size_t name_end = std::min(filter.find('\0', at), filter.size());
    const std::string name = filter.substr(at, name_end - at);
    if (name.empty()) break;
    at = name_end + 1;
    const std::size_t patterns_end = at < filter.size() ? std::min(filter.find('\0', at), filter.size()) : at;
    const std::string patterns = at < filter.size() ? filter.substr(at, patterns_end - at) : std::string();
    at = patterns_end + 1;
    oglui::file_filter entry{name, {}};
    std::size_t from = 0;
    while (from <= patterns.size()) {
      const std::size_t to = std::min(patterns.find(';', from), patterns.size());
      // Empty pieces, as in "*.png;;*.jpg", are dropped.
      if (to > from) entry.patterns.push_back(patterns.substr(from, to - from));
      from = to + 1;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

void import_files(const oglui::event& trigger, const std::string& filter, int owner_id_base) {
  (void)trigger;  // the toolkit dialog needs no way out of full screen
  if (filter.empty()) return;
  open_import_dialog(filter, owner_id_base);
}

void open_import_dialog(const std::string& filter, int owner_id_base) {
  std::error_code error;
  const std::string current = fs::current_path(error).string();
  run_dialog(owner_id_base + media_controller::import_files_offset, parse_dialog_filter(filter), current,
             oglui::file_dialog::open_files, "Import file(s)", "Open", true);
}

// A root that is not an existing folder sets no limit. With root "/media", start "/media/a" is
// kept if it exists, while "/tmp" gives "/media"; with neither folder usable the result is empty.
std::string choose_start_folder(const std::string& start_folder, const std::string& root_folder) {
  const bool rooted = is_folder(root_folder);
  if (is_folder(start_folder) && (!rooted || is_within(start_folder, root_folder))) return start_folder;
  return rooted ? root_folder : std::string();
}

void select_directory(const std::string& start_folder, const std::string& root_folder, int owner_id) {
  run_dialog(owner_id, {}, choose_start_folder(start_folder, root_folder), oglui::file_dialog::choose_folder,
             "Select Directory", "Select", false);
}

// Returns an empty text for a cancelled, empty or out-of-root answer; of an answer "a|b" only "a"
// is used.
std::string directory_choice(const oglui::event& answer, const std::string& root_folder) {
  if (!answer.b_value || answer.s_value.empty()) return {};
  const std::string chosen = answer.s_value.substr(0, answer.s_value.find('|'));
  if (is_folder(root_folder) && !is_within(chosen, root_folder)) return {};
  return chosen;
}

void show_in_explorer(const std::string& path) {
  std::error_code error;
  if (path.empty() || !fs::exists(path, error)) return;
  // Opens the folder containing the path, made absolute first so that a bare file name also has a
  // parent.
  std::string folder = fs::absolute(path, error).parent_path().string();
  if (folder.empty()) folder = "/";
  platform::os::open_with_desktop(folder);
}

}  // namespace oxel::media
