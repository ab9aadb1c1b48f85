#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace oxel::system {

// The plug-in libraries of one kind: the shared objects of a folder with the
// kind's file extension, loaded at start-up and released at shutdown.
class plugin_libraries {
 public:
  explicit plugin_libraries(std::string kind) : kind_(std::move(kind)) {}
  // Asked for each library just loaded (its handle and path); a library it
  // refuses is unloaded again and not counted.
  using acceptor = std::function<bool(void* handle, const std::string& path)>;
  void set_acceptor(acceptor accept) { accept_ = std::move(accept); }
  ~plugin_libraries() { release(); }
  plugin_libraries(const plugin_libraries&) = delete;
  plugin_libraries& operator=(const plugin_libraries&) = delete;

  // Loads every file of `folder` ending in `extension` (say ".qxv"; with
  // any_case also ".QXV" and the like); a file that does not load is logged
  // and skipped; an empty folder is said once. Returns how many loaded.
  int load(const std::string& folder, const std::string& extension, bool any_case = false);
  // The same over `folder` and all its subfolders, with a table of the files
  // by name (file name without extension). The extension must match exactly,
  // capitals included. The walk goes in path order; of two files with one
  // name the later replaces the earlier, and only the files the table keeps
  // are loaded. The table holds a file that does not load as well: its user
  // reports the failure when it opens it.
  int load_tree(const std::string& folder, const std::string& extension);
  // The table of load_tree alone: nothing is loaded.
  void scan_tree(const std::string& folder, const std::string& extension);
  // Unloads every library and empties the tables.
  void release();
  const std::vector<std::string>& get_loaded_files() const { return files_; }
  // The folder of the last load_tree (empty before), and its table.
  std::string get_folder() const { return folder_; }
  const std::map<std::string, std::string>& get_files_by_name() const { return by_name_; }
  // The registered path of `name`; empty when no file has that name.
  std::string get_path(const std::string& name) const;

 private:
  int load_files(const std::vector<std::string>& paths, const std::string& folder);

  std::string kind_;
  std::string folder_;
  std::map<std::string, std::string> by_name_;
  std::vector<void*> handles_;
  std::vector<std::string> files_;
  acceptor accept_;
};

}  // namespace oxel::system
