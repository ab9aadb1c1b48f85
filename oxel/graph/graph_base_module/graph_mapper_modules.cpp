/*
 * Offers a number from a graph to the mapping system. In a step the float mapper packs its first
 * input number, its range and its key into a closure and passes that to send_external_event; the
 * closure fills an event only when the event's selected choice equals the key. The choice list is
 * built from the same keys, so key_of ties the list, a stored choice and the step together. An
 * event that names its module by a tag text gets its key through update_external_event_data.
 */
#include "oxel/graph/graph_base_module/graph_mapper_modules.h"

#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/singleton.h"

namespace oxel::graph {

namespace {

// Calls `visit` for every mapper module of every graph, in choice order.
template <typename Visit>
void for_each_mapper(Visit visit) {
  const graph_manager& manager = *singleton<graph_manager>::get_instance();
  for (int i = 0; i < manager.get_graph_count(); ++i) {
    const graph* g = manager.get_graph_by_index(i);
    if (g == nullptr) continue;
    for (const graph_module* m : g->get_modules())
      if (m->is_type(graph_float_mapper_module::mapper_family)) visit(*g, *m);
  }
}

// The key packs both ids into one number: graph 2 and module 5 give 2 * 4096 + 5 = 8197. Keys stay
// distinct as long as module ids lie in 0..4095; module 4096 of graph 0 would share its key with
// module 0 of graph 1.
int key_of(const graph& g, const graph_module& m) {
  return g.get_id() * graph_float_mapper_module::graph_key_factor + m.get_module_id();
}

}  // namespace

void graph_float_mapper_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "", false));
}

void graph_float_mapper_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_float>("Min Value", 0, 0.0f, 0.0f, -100.0f, 100.0f));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Max Value", 1, 1.0f, 1.0f, -100.0f, 100.0f));
}

int graph_mapper_module::get_mapper_key() const {
  return get_owner() != nullptr ? key_of(*get_owner(), *this) : -1;
}

void graph_float_mapper_module::process(float /*dt*/) {
  const graph_slot* in = find_slot(0);
  const auto* minimum = get_auto_parameter_float(0);
  const auto* maximum = get_auto_parameter_float(1);
  if (in == nullptr || minimum == nullptr || maximum == nullptr) return;
  const std::vector<float> values = get_slot_numbers(in);
  if (values.empty()) return;
  // Key, value and bounds are captured by copy, so the closure reads nothing from the module when
  // it runs.
  const int key = get_mapper_key();
  const double value = values.front(), low = minimum->value, high = maximum->value;
  send_external_event([key, value, low, high](mapping::external_event_data& event) {
    if (event.parameters.empty()) return false;
    const auto* choice = event.get_selection(event.parameters.begin()->first);
    if (choice == nullptr || choice->value != key) return false;
    // The mapping keeps only the value of a match and reads it within its
    // own range: the value goes there as its share of Min Value..Max Value
    // (equal bounds and an unset range take the number as it is).
    const double share = high != low ? (value - low) / (high - low) : value;
    // With bounds 0..10 and a rescale range of 0..255, the value 5 has the share 0.5 and becomes
    // 127.5. Nothing is clamped: 15 has the share 1.5 and lands above the range. Swapped bounds
    // reverse the direction.
    event.value = event.rescale_max != event.rescale_min
                      ? event.rescale_min + share * (event.rescale_max - event.rescale_min)
                      : share;
    event.min_value = low;
    event.max_value = high;
    return true;
  });
}

mapping::external_event_data graph_float_mapper_module::get_default_external_event() const {
  mapping::external_event_data event;
  event.max_value = 1.0;
  event.rescale_max = 1.0;
  event.add_parameter(make_mapper_choice_parameter(-1));
  return event;
}

void graph_float_mapper_module::convert_legacy_tags(mapping::external_event_data& event) {
  update_external_event_data(event);
}

std::shared_ptr<auto_parameter_selection> make_mapper_choice_parameter(int current_choice) {
  // "None" stands first with -1, the same number that update_external_event_data uses when no
  // module matches.
  std::vector<auto_parameter_selection::item> choices{{-1, "None"}};
  for_each_mapper([&choices](const graph& g, const graph_module& m) {
    choices.push_back({key_of(g, m), m.get_module_name()});
  });
  return std::make_shared<auto_parameter_selection>("Graph Module", 0, std::move(choices), current_choice);
}

void update_external_event_data(mapping::external_event_data& event) {
  const std::string wanted = event.tags.empty() ? std::string() : event.tags.begin()->second;
  int choice = -1;
  for_each_mapper([&](const graph& g, const graph_module& m) {
    // The search goes on after a match, so with duplicate names the later module replaces the
    // earlier one.
    if (m.get_module_name() == wanted) choice = key_of(g, m);
  });
  // The whole parameter is replaced, so the selected key and the list it is chosen from come from
  // the same state of the graphs.
  event.parameters[0] = make_mapper_choice_parameter(choice);
}

void register_mapper_module_types() {
  graph_manager::register_module_creator(graph_float_mapper_module::type, [](const std::string& name) {
    return std::make_unique<graph_float_mapper_module>(name);
  });
}

}  // namespace oxel::graph
