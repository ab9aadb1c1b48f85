#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/sg/automation.h"
#include "oxel/system/plugin_libraries.h"

namespace oxel::sg {

// The entry points of a stage-automation protocol plug-in. get_name writes
// the name and its terminating zero into the buffer and sets the length to
// the bytes written; process_packet writes whole 48-byte value records
// (native order: axis id s32, name of 36 bytes ended by a zero, position as
// a double) and sets the output length; false rejects the datagram.
using automation_get_name_function = void (*)(char* name, std::uint64_t* length);
using automation_process_packet_function = bool (*)(const std::uint8_t* data, std::uint64_t length,
                                                   std::uint8_t* output, std::uint64_t* output_length);

// One loaded plug-in; an entry whose module handle is null is unloaded.
struct automation_plugin {
  void* module_handle = nullptr;
  automation_get_name_function get_name_func = nullptr;
  automation_process_packet_function process_packet_func = nullptr;
};

// One axis value a plug-in decoded.
struct automation_plugin_value {
  std::int32_t id = 0;
  std::string name;
  double position = 0.0;
};

// The stage-automation protocol plug-ins (".qxv" libraries of the plug-in
// folder, the extension in any case) by the name each reports, reached
// through their singleton. One recursive lock guards the table and every
// call into a plug-in, so that unloading never frees a library a receive
// thread is using.
class stage_automation_plugins {
 public:
  static constexpr std::uint64_t name_buffer_size = 32;
  static constexpr std::uint64_t output_buffer_size = 24576;
  static constexpr std::size_t value_record_size = 48;
  static constexpr std::size_t max_values = 512;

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
  // Hands one datagram to the plug-in of that name and appends the axis
  // values it decoded; false when there is no such plug-in or it rejects the
  // datagram ("Automation plugin invalid packet").
  bool process_packet(const std::string& name, const std::uint8_t* data, std::uint64_t size,
                      std::vector<automation_plugin_value>& values);

 private:
  bool accept(void* handle, const std::string& path);

  mutable std::recursive_mutex mutex_;
  std::map<std::string, automation_plugin> plugins_;
  system::plugin_libraries libraries_{"stage automation"};
  // Shared by every decode, used only under the lock.
  std::vector<std::uint8_t> output_;
};

// (Re)loads the plug-ins of the folder into the process-wide registry.
void load_automation_plugins(const std::string& folder);
void unload_automation_plugins();
// The protocols the automation panel lists: one plug-in entry (mode 13) per
// loaded plug-in in name order, then the built-in protocols.
std::vector<automation_protocol> get_automation_protocols();

}  // namespace oxel::sg
