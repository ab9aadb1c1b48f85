#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/graph/plugin/graph_plugin_interface.h"
#include "oxel/system/shared_library.h"

namespace oxel::graph {

// A module whose slots, parameters and processing live in a ".pgr" library
// of the plug-in folder (type 1119). Every module loads its own instance;
// values cross as the texts of the values' and parameters' own elements.
// Only a file the start-up scan registered is loaded: a module naming
// another one stays unbound (no slots, no parameters, no processing) and
// keeps its name, so the project saves it again as it was.
class graph_plugin_module : public graph_module {
 public:
  static constexpr int plugin_type = 1119;
  static constexpr std::size_t transfer_capacity = 65536;

  // Tries to bind at once.
  graph_plugin_module(std::string plugin_file_name, std::string module_name);
  // Unbinds (destroying its instance) first.
  ~graph_plugin_module() override;

  int get_type() const override { return plugin_type; }
  bool is_type(int type_id) const override { return type_id == plugin_type || type_id == 0; }
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

  // Loads the registered library of `plugin_file_name` and makes this
  // module's instance; false (unbound) when the file is not registered, does
  // not load, lacks one of the eleven entry points or makes no instance.
  bool load_plugin();
  // Destroys the instance and unloads the library; nothing when unbound.
  void unload_plugin();
  bool is_bound() const { return instance_ != nullptr; }
  const std::string& get_plugin_file_name() const { return plugin_file_name_; }

 private:
  struct entry_points {
    plugin_create_instance create_instance = nullptr;
    plugin_destroy_instance destroy_instance = nullptr;
    plugin_get_slot_count get_slot_count = nullptr;
    plugin_get_slot_info get_slot_info = nullptr;
    plugin_get_slot_data get_slot_data = nullptr;
    plugin_set_slot_data set_slot_data = nullptr;
    plugin_get_auto_parameter_count get_auto_parameter_count = nullptr;
    plugin_get_auto_parameter_info get_auto_parameter_info = nullptr;
    plugin_get_auto_parameter_data get_auto_parameter_data = nullptr;
    plugin_set_auto_parameter_data set_auto_parameter_data = nullptr;
    plugin_process process = nullptr;
  };
  // The parameter's element as the library gave it; false when it gave none.
  bool fetch_parameter(auto_parameter& parameter) const;

  std::string plugin_file_name_;
  system::shared_library library_;
  void* instance_ = nullptr;
  entry_points calls_;
};

// The plug-in table: every ".pgr" file (extension in small letters) of the
// folder and its sub-folders by name, the later in path order winning; loads
// nothing. Run by the start-up step "Plugins Initialization...".
void scan_graph_plugins(const std::string& folder);
// The folder of the last scan, as a copy (empty before).
std::string get_plugin_folder();

}  // namespace oxel::graph
