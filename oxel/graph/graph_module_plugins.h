#pragma once

#include <map>
#include <memory>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/system/plugin_libraries.h"

namespace oxel::graph {

// A module of the plug-in type, made by name from the registered plug-ins:
// the path of its library, empty when no plug-in of that name was found.
class graph_plugin_module : public graph_module {
 public:
  static constexpr int plugin_type = 1119;
  graph_plugin_module(std::string path, std::string name) : graph_module(std::move(name)), path_(std::move(path)) {}
  int get_type() const override { return plugin_type; }
  // The plug-in type also answers 0, as every module does.
  bool is_type(int type_id) const override { return type_id == plugin_type || type_id == 0; }
  const std::string& get_plugin_path() const { return path_; }

 private:
  std::string path_;
};

// The graph-module plug-ins: the ".pgr" libraries of the plug-in folder and its
// subfolders (the extension in small letters only), registered by file name
// without extension (of two files with one name the later in path order wins)
// and loaded at start-up; reached through their singleton.
class graph_module_plugins {
 public:
  int load(const std::string& folder) { return libraries_.load_tree(folder, ".pgr"); }
  void release() { libraries_.release(); }
  std::size_t count() const { return libraries_.get_loaded_files().size(); }

  // The folder last scanned (empty before the scan), as a copy.
  std::string get_plugin_folder() const { return libraries_.get_folder(); }
  // Plug-in name to file path, in name order (the editor's catalogue order).
  const std::map<std::string, std::string>& get_plugin_files() const { return libraries_.get_files_by_name(); }
  // A plug-in module for `name`, with the registered path or an empty one.
  std::unique_ptr<graph_plugin_module> create_module(const std::string& name) const {
    return std::make_unique<graph_plugin_module>(libraries_.get_path(name), name);
  }

 private:
  system::plugin_libraries libraries_{"graph module"};
};

}  // namespace oxel::graph
