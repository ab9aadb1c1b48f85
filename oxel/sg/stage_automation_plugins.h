#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/system/plugin_libraries.h"

namespace oxel::sg {

// The entry points of a stage-automation protocol plug-in.
using automation_get_name_function = void (*)(char* name, int size);
// Non-zero when the plug-in accepts the packet.
using automation_process_packet_function = int (*)(const unsigned char* data, int size);

// One loaded plug-in; an entry whose module handle is null is unloaded.
struct automation_plugin {
  void* module_handle = nullptr;
  automation_get_name_function get_name_func = nullptr;
  automation_process_packet_function process_packet_func = nullptr;
};

// The stage-automation protocol plug-ins (".qxv" libraries of the plug-in
// folder) by the name each reports, reached through their singleton. One
// recursive lock guards the table and every call into a plug-in, so that
// unloading never frees a library a receive thread is using.
class stage_automation_plugins {
 public:
  // Longest name a plug-in may report, its terminating zero included.
  static constexpr int name_buffer_size = 32;

  stage_automation_plugins();

  // Unloads every plug-in, then loads the libraries of `folder`, keeping those
  // that export both entry points and report a name of at least one
  // character. Returns how many were kept.
  int load(const std::string& folder);
  // Frees every loaded library and empties the table.
  void release();
  std::size_t count() const;
  // The names of the loaded plug-ins, in name order.
  std::vector<std::string> get_names() const;
  // Hands one packet to the plug-in of that name; false when there is no such
  // plug-in or it rejects the packet ("Automation plugin invalid packet").
  bool process_packet(const std::string& name, const unsigned char* data, int size);

 private:
  bool accept(void* handle, const std::string& path);

  mutable std::recursive_mutex mutex_;
  std::map<std::string, automation_plugin> plugins_;
  system::plugin_libraries libraries_{"stage automation"};
};

}  // namespace oxel::sg
