#pragma once

#include <string>
#include <vector>

namespace oxel::system {

// The plug-in libraries of one kind: the shared objects of a folder with the
// kind's file extension, loaded at start-up and released at shutdown.
class plugin_libraries {
 public:
  explicit plugin_libraries(std::string kind) : kind_(std::move(kind)) {}
  ~plugin_libraries() { release(); }
  plugin_libraries(const plugin_libraries&) = delete;
  plugin_libraries& operator=(const plugin_libraries&) = delete;

  // Loads every file of `folder` ending in `extension` (say ".qxv"); a file
  // that does not load is logged and skipped; an empty folder is said once.
  // Returns how many loaded.
  int load(const std::string& folder, const std::string& extension);
  // Unloads every library and empties the table.
  void release();
  const std::vector<std::string>& get_loaded_files() const { return files_; }

 private:
  std::string kind_;
  std::vector<void*> handles_;
  std::vector<std::string> files_;
};

}  // namespace oxel::system
