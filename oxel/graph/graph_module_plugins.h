#pragma once

#include <map>
#include <string>

#include "oxel/system/plugin_libraries.h"

namespace oxel::graph {

// The graph-module plug-ins: the ".pgr" libraries of the plug-in folder and
// its subfolders (the extension in small letters only), registered by file
// name without extension (of two files with one name the later in path order
// wins). The scan loads nothing: each plug-in module loads its own instance
// of a registered file. Reached through its singleton.
class graph_module_plugins {
 public:
  void scan(const std::string& folder) { libraries_.scan_tree(folder, ".pgr"); }
  void release() { libraries_.release(); }

  // The folder last scanned (empty before the scan), as a copy.
  std::string get_plugin_folder() const { return libraries_.get_folder(); }
  // Plug-in name to file path, in name order (the editor's catalogue order).
  const std::map<std::string, std::string>& get_plugin_files() const { return libraries_.get_files_by_name(); }
  // The registered path of a plug-in name; empty when none has that name.
  std::string get_path(const std::string& name) const { return libraries_.get_path(name); }

 private:
  system::plugin_libraries libraries_{"graph module"};
};

}  // namespace oxel::graph
