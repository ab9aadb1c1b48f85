#include "oxel/system/win32/folder_walk.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "oxel/file_utils.h"
#include "oxel/system/file_browser_entry.h"
#include "oxel/system/win32/folder_walk_internal.h"

namespace oxel::win32 {
namespace detail {

int get_walk_kind(const file_status& status, const std::string& name) {
  int kind = 0;
  if (status.is_directory)
    kind |= walk_folder;
  else if (status.is_regular || status.is_symlink)
    kind |= walk_archive;  // a dangling link is listed like a file so it can be moved or deleted
  else
    kind |= walk_system;
  if (!name.empty() && name[0] == '.') kind |= walk_hidden;
  return kind;
}

std::string get_file_type_name(const std::string& file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string::npos || dot + 1 == file_name.size()) return "File";
  std::string extension = file_name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension + " File";
}

}  // namespace detail

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The entry names of a folder without "." and "..", in name order with letter
// case ignored (ties bytewise); false when the folder cannot be read.
bool read_folder_names(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = opendir(detail::native_path(folder).c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = lower(a);
    const std::string lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  return true;
}

bool is_server_path(const std::string& path) {
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

}  // namespace

void fill_file_tree(const std::shared_ptr<oglui::file_browser_entry>& entry,
                    const std::string& folder, int depth, int type_mask, bool flat,
                    bool show_hidden) {
  if (!entry || depth == 0) return;
  std::vector<std::string> names;
  if (!read_folder_names(folder, names)) {
    list_network_shares(entry, folder);
    if (count_descendants(*entry) == 0) {
      std::printf("No files found\n");
      std::fflush(stdout);
    }
    return;
  }
  const int hide_mask = show_hidden ? walk_system : walk_system | walk_hidden;
  for (const std::string& name : names) {
    const std::string path = file_utils::build_path(folder, name);
    const detail::file_status status = detail::get_file_status(path);
    if (!status.exists) continue;  // removed since it was listed
    const int kind = detail::get_walk_kind(status, name);
    if ((kind & type_mask) == 0 || (kind & hide_mask) != 0) continue;
    if (status.is_directory) {
      auto child = std::make_shared<oglui::file_browser_entry>(
          name, path, true, status.creation_time, status.write_time, "File folder", 0,
          status.access_time);
      if (!status.is_symlink)
        fill_file_tree(flat ? entry : child, path, depth - 1, type_mask, flat, false);
      entry->children.push_back(std::move(child));
    } else {
      entry->children.push_back(std::make_shared<oglui::file_browser_entry>(
          name, folder, false, status.creation_time, status.write_time,
          detail::get_file_type_name(name), status.size, status.access_time));
    }
  }
}

void list_network_shares(const std::shared_ptr<oglui::file_browser_entry>& entry,
                         const std::string& server_path) {
  if (!entry || !is_server_path(server_path)) return;
  // No share service on this system: a server lists no folders.
}

bool has_network_shares(const std::string& /*path*/) { return false; }

bool is_network_computer(const std::string& path) {
  return path.rfind("\\\\", 0) == 0 && has_network_shares(path);
}

std::size_t count_descendants(const oglui::file_browser_entry& entry) {
  std::size_t count = 0;
  for (const auto& child : entry.children)
    if (child) count += 1 + count_descendants(*child);
  return count;
}

std::vector<std::string> collect_files(const std::vector<std::string>& folders) {
  std::vector<std::string> result;
  for (const std::string& folder : folders) {
    auto root = std::make_shared<oglui::file_browser_entry>("root", folder, true, 0, 0, "", 0, 0);
    fill_file_tree(root, folder, -1, walk_archive | walk_folder | walk_normal, false, false);
    std::vector<std::string> sub_folders;
    for (const auto& child : root->children) {
      if (child->children.empty())
        result.push_back(child->get_path());
      else
        sub_folders.push_back(child->folder);
    }
    if (sub_folders.empty()) {
      result.push_back(folder);
    } else {
      const auto below = collect_files(sub_folders);
      result.insert(result.end(), below.begin(), below.end());
    }
  }
  return result;
}

}  // namespace oxel::win32
