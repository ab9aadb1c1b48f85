#pragma once

#include <memory>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/mapping/mappable_object.h"

namespace oxel::mapping {
struct external_event_data;
}

namespace oxel::graph {

// The base of the modules that hand graph values to the mapping system: a
// mapping source named "FX Graph" (registered while the module lives) whose
// mappings name a module by its key, graph id x 4096 + module id. The
// factory makes none of its own.
class graph_mapper_module : public graph_module, public mappable_object {
 public:
  // The mapper family: every mapper module accepts it.
  static constexpr int mapper_family = 15;
  static constexpr int graph_key_factor = 4096;

  explicit graph_mapper_module(std::string name) : graph_module(std::move(name)) {}
  bool is_type(int type_id) const override { return type_id == mapper_family || type_id == 0; }
  std::string get_name() const override { return "FX Graph"; }
  // The key the mappings name this module by; -1 outside a graph.
  int get_mapper_key() const;
};

// "Mapper" (14): offers the first number on input 0 to the mappings of "FX
// Graph" that name this module, with its range "Min Value" .. "Max Value".
// It has no output.
class graph_float_mapper_module : public graph_mapper_module {
 public:
  static constexpr int type = 14;

  explicit graph_float_mapper_module(std::string name) : graph_mapper_module(std::move(name)) {}
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || graph_mapper_module::is_type(type_id); }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

  // ---- As a mapping source ----
  // The range 0..1 and the "Graph Module" choice (parameter 0) at "None".
  mapping::external_event_data get_default_external_event() const override;
  // A mapping of an older project names its mapper module by a tag text:
  // the choice becomes that module (update_external_event_data).
  void convert_legacy_tags(mapping::external_event_data& event) override;
};

// The "Graph Module" selection (id 0): "None" (-1), then every mapper module
// of every graph of the manager in list and module order, by key and name.
std::shared_ptr<auto_parameter_selection> make_mapper_choice_parameter(int current_choice);
// Points an event of an older mapping, which names its mapper module by the
// first of its tag texts, at the last mapper module of that name (-1: none).
void update_external_event_data(mapping::external_event_data& event);

void register_mapper_module_types();

}  // namespace oxel::graph
