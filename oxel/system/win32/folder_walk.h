#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace oxel::oglui {
class file_browser_entry;
}

namespace oxel::win32 {

// Kinds of folder-walk entries, combined into the walk's type mask.
enum walk_kind : int {
  walk_archive = 1,  // an ordinary file
  walk_folder = 2,
  walk_hidden = 4,  // a name that starts with '.'
  walk_normal = 8,
  walk_system = 16,  // pipes, sockets, devices: never taken
};

// Lists `folder` into `entry`: files and folders whose kind meets
// `type_mask`, hidden ones only with `show_hidden` (never below the first
// level), sub-folders walked while `depth` allows (-1: no limit), their
// entries added to `entry` itself when `flat` is set. Entries come in name
// order, letter case ignored. Links to folders are listed but not walked
// into, so a walk stays inside the tree and cannot loop.
void fill_file_tree(const std::shared_ptr<oglui::file_browser_entry>& entry,
                    const std::string& folder, int depth, int type_mask, bool flat,
                    bool show_hidden);

// Adds the shared folders of a server path (\\server) to `entry`; this
// system offers none, so nothing is added.
void list_network_shares(const std::shared_ptr<oglui::file_browser_entry>& entry,
                         const std::string& server_path);
// True when a server path has shared folders; never on this system.
bool has_network_shares(const std::string& path);
// A path that begins with two backslashes and names a computer with at least
// one shared folder; never on this system, which lists no shares.
bool is_network_computer(const std::string& path);

// The number of entries below `entry`, at every level.
std::size_t count_descendants(const oglui::file_browser_entry& entry);

// Every visible file below the folders, for archiving; a folder with nothing
// to list yields its own path.
std::vector<std::string> collect_files(const std::vector<std::string>& folders);

}  // namespace oxel::win32
