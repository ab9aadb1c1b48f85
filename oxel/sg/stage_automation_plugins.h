#pragma once

#include <string>

#include "oxel/system/plugin_libraries.h"

namespace oxel::sg {

// The stage-automation plug-ins (".qxv" libraries of the plug-in folder),
// reached through their singleton.
class stage_automation_plugins {
 public:
  int load(const std::string& folder) { return libraries_.load(folder, ".qxv"); }
  // Frees every loaded library and empties the table.
  void release() { libraries_.release(); }
  std::size_t count() const { return libraries_.get_loaded_files().size(); }

 private:
  system::plugin_libraries libraries_{"stage automation"};
};

}  // namespace oxel::sg
