// The file dialog's operations on paths and folders that need no window.
#include <algorithm>

#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/folder_walk.h"

namespace oxel::oglui {
namespace {

// The result code that means the folder is already there; create_unique_folder goes on to another
// name on this code alone.
constexpr int make_directory_exists = 1;

using entry_ptr = std::shared_ptr<file_browser_entry>;

// The merge order of two sub-folders: lower-cased folder texts bytewise,
// then the texts as written, as in the name order the lists are sorted by.
int compare_folders(const entry_ptr& a, const entry_ptr& b) {
  return string_utils::compare_ignoring_case(a->folder, b->folder);
}

}  // namespace

std::vector<bookmark_item> file_dialog::bookmarks;

namespace detail {

// The differences are unsigned, so a write time after `now` wraps to a huge number and counts as
// unmodified. With now 100 and last_check 90, a write at 95 gives 5 < 10, true; one at 90 gives 10
// < 10, false.
bool is_modified_since(const std::shared_ptr<file_browser_entry>& entry, std::uint64_t now,
                       std::uint64_t last_check) {
  if (!entry || !entry->is_folder) return false;
  const std::uint64_t written = win32::get_file_write_time(entry->get_path());
  return written != now && now - written < now - last_check;
}

}  // namespace detail

// Scanning starts at index 2, which keeps a leading "//" intact. "C:/a//b/" becomes "C:/a/b", and
// "C:/" becomes "C:", so compare two paths only after both went through here.
std::string file_dialog::normalize_path(const std::string& path) {
  if (path.size() < 2) return path;
  std::string result = path;
  std::size_t i = 2;
  while (i + 1 < result.size()) {
    if (result[i] == '/' && result[i + 1] == '/') {
      // The index stays put after an erase, so a run of three or more slashes shrinks to one.
      result.erase(i, 1);
    } else if (result[i] == ':' && result[i + 1] != '/') {
      result.insert(i + 1, 1, '/');
    } else {
      ++i;
    }
  }
  if (result.back() == '/') result.pop_back();
  return result;
}

bool file_dialog::is_modified_since_check(const std::shared_ptr<file_browser_entry>& entry,
                                          std::uint64_t now) const {
  return detail::is_modified_since(entry, now, last_check_time_);
}

// If "New" exists, "New (1)" is tried, then "New (2)". Any other result, failure included, ends
// the loop and returns the name last tried.
std::string file_dialog::create_unique_folder(const std::string& name) {
  std::string tried = name;
  for (int n = 1; win32::make_directories(tried, false).code == make_directory_exists; ++n)
    tried = name + " (" + std::to_string(n) + ")";
  return tried;
}

// Merges the known sub-folders with a fresh listing held in a throwaway entry, leaving `folder`
// unchanged. Known a, c and listed a, b give: insert b before c, remove c.
void file_dialog::diff_sub_folders(const std::shared_ptr<file_browser_entry>& folder,
                                   std::vector<folder_insertion>& insertions,
                                   std::vector<std::shared_ptr<file_browser_entry>>& removed) {
  if (!folder) return;
  std::vector<entry_ptr> old = folder->get_sub_folders();
  auto listing = std::make_shared<file_browser_entry>("", folder->folder, true, 0, 0, "", 0, 0);
  win32::fill_file_tree(listing, folder->folder, 1, win32::walk_folder, false, false);
  std::vector<entry_ptr> fresh = listing->get_sub_folders();
  // Both lists need the order compare_folders tests by; otherwise one folder could be reported as
  // both removed and new.
  std::sort(old.begin(), old.end(), is_before_by_name);
  std::sort(fresh.begin(), fresh.end(), is_before_by_name);

  std::size_t t = 0;
  std::size_t o = 0;
  while (t < fresh.size() || o < old.size()) {
    const int order = t == fresh.size()   ? 1
                      : o == old.size() ? -1
                                        : compare_folders(fresh[t], old[o]);
    if (order < 0) {
      // A null `next` means that no known sibling follows, so the caller appends.
      insertions.push_back({fresh[t], folder, o < old.size() ? old[o] : nullptr, t});
      ++t;
    } else if (order > 0) {
      removed.push_back(old[o]);
      ++o;
    } else {
      ++t;
      ++o;
    }
  }
}

}  // namespace oxel::oglui
