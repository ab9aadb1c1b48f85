/*
 * Turns a numeric signal into cue starts. Each step compares the first value on input 0 with the
 * level remembered in trigger_high_ and starts the chosen cue on the rise only. The choices are
 * built when the parameter is created and again on each dirty message from the cue system, which
 * leaves the stored selection alone. Type 13 is registered at the end.
 */
#include "oxel/graph/graph_base_module/graph_cue_modules.h"

#include "oxel/graph/graph_manager.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"

namespace oxel::graph {

namespace {
// The cue system's list of every cue, in the list's order.
constexpr int all_cues_list = -1;
}  // namespace

graph_cue_module::graph_cue_module(std::string name)
    : graph_module(std::move(name)), notification_listener(cue_sender_name) {}

// No notification reaches a module that is half torn down.
graph_cue_module::~graph_cue_module() { unsubscribe(); }

std::vector<auto_parameter_selection::item> graph_cue_module::cue_choices() {
  // This -1 is the value of a choice and matches the default in create_auto_parameters; the -1
  // passed to get_cue_list_cues is a list number.
  std::vector<auto_parameter_selection::item> choices{{-1, "No Cue"}};
  for (const cue_container& c : singleton<cue_interface>::get_instance()->get_cue_list_cues(all_cues_list))
    choices.push_back({c.cue_id, c.cue_name});
  return choices;
}

void graph_cue_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "(Trigger Cue)", false));
}

void graph_cue_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_selection>("Cue", 0, cue_choices(), -1));
}

// Inputs 0.2, 0.8, 0.9, 0.5, 0.7 in turn start the cue at 0.8 and at 0.7: 0.9 finds trigger_high_
// already set, and 0.5 clears it.
void graph_cue_module::process(float /*dt*/) {
  const graph_slot* trigger = find_slot(0);
  const auto* chosen = get_auto_parameter_selection(0);
  if (trigger == nullptr || chosen == nullptr) return;
  const std::vector<float> values = get_slot_numbers(trigger);
  if (values.empty()) {
    trigger_high_ = false;
    return;
  }
  const bool high = values.front() > 0.5f;
  if (high && !trigger_high_) singleton<cue_interface>::get_instance()->start_cue(chosen->value, true);
  trigger_high_ = high;
}

void graph_cue_module::on_notification(const notifier* /*sender*/, const std::string& text) {
  if (text != cue_interface::dirty_message) return;
  auto* choice = get_auto_parameter_selection(0);
  if (choice == nullptr) return;
  choice->items = cue_choices();
  choice->refresh_state = auto_parameter::refresh_value;
}

void graph_cue_module::read(std::istream& in) {
  read_base(in, "graph_cue_module");
}

void register_cue_module_type() {
  graph_manager::register_module_creator(graph_cue_module::type, [](const std::string& name) {
    return std::make_unique<graph_cue_module>(name);
  });
}

}  // namespace oxel::graph
