#pragma once

#include <string>

#include "oxel/system/plugin_libraries.h"

namespace oxel::graph {

// The graph-module plug-ins (".pgr" libraries of the plug-in folder), reached
// through their singleton.
class graph_module_plugins {
 public:
  int load(const std::string& folder) { return libraries_.load(folder, ".pgr"); }
  void release() { libraries_.release(); }
  std::size_t count() const { return libraries_.get_loaded_files().size(); }

 private:
  system::plugin_libraries libraries_{"graph module"};
};

}  // namespace oxel::graph
