#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/file_browser_entry.h"

namespace oxel::oglui {

// A named folder of the file dialog's Bookmarks panel.
struct bookmark_item {
  bookmark_item(std::string name_, std::string path_)
      : name(std::move(name_)), path(std::move(path_)) {}

  std::string name;
  std::string path;
};

// The toolkit's own file chooser. Only its path operations and its bookmark
// list are here so far; the dialog's window is built on the message box.
class file_dialog {
 public:
  // Collapses doubled "/", puts a "/" after a ":" that lacks one and drops one
  // trailing "/"; the first two characters ("//" of a server, "C:") stay.
  static std::string normalize_path(const std::string& path);
  // Whether the folder entry was written after the dialog last compared it with the disk.
  bool is_modified_since_check(const std::shared_ptr<file_browser_entry>& entry,
                               std::uint64_t now) const;
  // Creates the folder, or "name (1)", "name (2)" ... when taken; returns the
  // last name tried (the created one, or the one that failed otherwise).
  static std::string create_unique_folder(const std::string& name);
  // Compares a folder's sub-folder entries with a fresh listing: what to
  // insert and what to remove; the folder itself is left unchanged.
  static void diff_sub_folders(const std::shared_ptr<file_browser_entry>& folder,
                               std::vector<folder_insertion>& insertions,
                               std::vector<std::shared_ptr<file_browser_entry>>& removed);

  // The user's bookmarks in the user's order, kept with the toolkit settings.
  static std::vector<bookmark_item> bookmarks;

 protected:
  // FILETIME of the last comparison of the shown folders with the disk.
  std::uint64_t last_check_time_ = 0;
};

}  // namespace oxel::oglui
