#include "oxel/system/win32/collect_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace oxel::win32 {
namespace {

struct walked_entry {
  std::string name;
  std::string folder;  // the walked folder for a file, the entry's own path for a folder
  bool has_children = false;
};

// Stored paths may use either separator; this platform writes '/'.
std::string with_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string build_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed == "/") return "/" + name;
  return trimmed + "/" + name;
}

bool is_hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// True when the folder holds at least one entry that the walk would list.
bool has_listed_entries(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (!is_hidden(it->path().filename().string())) return true;
  }
  return false;
}

// One level of the walk. Folder links are not followed, so a link cycle cannot
// make the walk endless; they are listed like files.
std::vector<walked_entry> walk(const std::string& folder) {
  std::vector<walked_entry> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (is_hidden(name)) continue;
    std::error_code kind_error;
    const bool is_folder = it->is_directory(kind_error) && !it->is_symlink(kind_error);
    if (is_folder) {
      const std::string path = build_path(folder, name);
      entries.push_back({name, path, has_listed_entries(path)});
    } else {
      entries.push_back({name, folder, false});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const walked_entry& a, const walked_entry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

std::vector<std::string> collect_files(const std::vector<std::string>& folders) {
  std::vector<std::string> result;
  for (const std::string& given : folders) {
    const std::string folder = with_slashes(given);
    std::vector<std::string> sub_folders;
    for (const walked_entry& entry : walk(folder)) {
      if (entry.has_children)
        sub_folders.push_back(entry.folder);
      else
        result.push_back(build_path(entry.folder, entry.name));
    }
    if (sub_folders.empty()) {
      result.push_back(folder);
    } else {
      const std::vector<std::string> below = collect_files(sub_folders);
      result.insert(result.end(), below.begin(), below.end());
    }
  }
  return result;
}

}  // namespace oxel::win32
