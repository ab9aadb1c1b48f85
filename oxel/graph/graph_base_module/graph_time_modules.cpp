/*
 * Gives a graph node its own clock and sends out the time, both as a time value and as seconds. In
 * each step a number on the input sets the play speed to 1 or 0 before the clock is read. Edits of
 * the parameters act on that same clock through on_editable_parameter_change.
 */
#include "oxel/graph/graph_base_module/graph_time_modules.h"

#include <cmath>
#include <memory>

#include "oxel/assert.h"
#include "oxel/graph/graph_base_module/graph_cue_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/singleton.h"

namespace oxel::graph {

void graph_time_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "(Play/Pause)", false));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::time, "(hh:mm:ss:ff)", true));
  output_slots.push_back(graph_slot::of_type(2, graph_data_type::numeric, "(Seconds)", true));
}

void graph_time_module::create_auto_parameters() {
  auto clock = std::make_unique<auto_parameter_time>();
  clock->s_value = "Time";
  clock->id = 0;
  add_auto_parameter(std::move(clock));
  add_auto_parameter(std::make_unique<auto_parameter_button>("Reset Time", 3));
}

void graph_time_module::on_editable_parameter_change(int parameter_id) {
  // The time parameter covers several ids, so an id such as 2 also leads to the parameter whose
  // own id is 0.
  const auto_parameter* changed = find_auto_parameter(parameter_id);
  if (changed != nullptr && changed->get_id() == 0 && changed->type() == "auto_parameter_time") {
    // Play and the time text change what the editor shows; the third part does not.
    if (parameter_id != 2) layout_changed = true;
  } else if (changed != nullptr && changed->get_id() == 3) {
    // Back to 0, running on if it ran.
    if (auto* clock = get_auto_parameter_time(0)) clock->clock.set_time_now(timing::time(0.0));
    layout_changed = true;
  } else {
    OXEL_ASSERT(false, "on_auto_parameter_change : invalid parameter id");
  }
}

void graph_time_module::process(float /*dt*/) {
  const graph_slot* play = find_slot(0);
  graph_slot* time_out = find_slot(1);
  graph_slot* seconds_out = find_slot(2);
  if (play == nullptr || time_out == nullptr || seconds_out == nullptr) return;
  // Without the clock parameter the outputs still receive a value, time 0.
  timing::time t(0.0);
  if (auto* clock = get_auto_parameter_time(0)) {
    // The cast gives null when the slot is empty or holds another kind of value, and the clock
    // then keeps its speed.
    if (const auto* x = dynamic_cast<const graph_numeric_data*>(play->value.get()))
      clock->clock.set_play_speed(x->value != 0.0f ? 1.0 : 0.0);
    t = clock->clock.get_current_time();
  }
  time_out->value = std::make_shared<graph_time_data>(t);
  // trunc drops what lies below a millisecond: 1234567 microseconds become 1234 and then 1.234
  // seconds.
  seconds_out->value = std::make_shared<graph_numeric_data>(
      static_cast<float>(std::trunc(t.get_usec() / 1000.0) * 0.001));
}

void register_time_and_cue_module_types() {
  graph_manager::register_module_creator(graph_time_module::type, [](const std::string& name) {
    return std::make_unique<graph_time_module>(name);
  });
  register_cue_module_type();
}

}  // namespace oxel::graph
