/*
 * Carries a MIDI value from the input's thread to the graph's step. The first process call
 * subscribes to the messages; a message equal to all four parameters is latched by set_value
 * together with a flag. The next process call takes both under the same mutex, clears the flag and
 * writes the outputs.
 */
#include "oxel/graph/graph_base_module/graph_midi_input_module.h"

#include "oxel/graph/waiting_callback_handle.h"
#include "oxel/io/midi_interface.h"
#include "oxel/singleton.h"

namespace oxel::graph {

void graph_midi_input_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "(Value)", true));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::numeric, "(Is Triggered)", true));
}

void graph_midi_input_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_int>("Universe", 0, 1, 1, 0, 255));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Command", 1, 0, 0, 0, 255));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Channel", 2, 0, 0, 0, 255));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Key", 3, 0, 0, 0, 255));
}

void graph_midi_input_module::on_midi_message(std::int32_t universe, unsigned char command, unsigned char channel,
                                              unsigned char key, double value) {
  const auto* p_universe = get_auto_parameter_int(0);
  if (p_universe == nullptr) return;
  const auto* p_command = get_auto_parameter_int(1);
  if (p_command == nullptr) return;
  const auto* p_channel = get_auto_parameter_int(2);
  if (p_channel == nullptr) return;
  const auto* p_key = get_auto_parameter_int(3);
  if (p_key == nullptr) return;
  // There is no wildcard: 0 matches only 0. With the default parameters only universe 1, command
  // 0, channel 0 and key 0 pass.
  if (p_universe->value != universe || p_command->value != command || p_channel->value != channel ||
      p_key->value != key)
    return;
  set_value(value);
}

// There is one latch and no queue: if 10 and then 64 arrive between two steps, the step sees 64.
void graph_midi_input_module::set_value(double value) {
  std::lock_guard lock(mutex_);
  latched_value_ = value;
  new_value_ = true;
}

void graph_midi_input_module::process(float /*dt*/) {
  if (!subscription_)
    subscription_ = waiting_callback_handle::add(
        singleton<io::midi_interface>::get_instance()->get_message_callbacks(),
        [this](std::int32_t universe, unsigned char command, unsigned char channel, unsigned char key,
               double value) { on_midi_message(universe, command, channel, key, value); });
  bool triggered = false;
  double value = 0.0;
  {
    // Copying and clearing share one lock, so a message that comes right after it sets the flag
    // again and counts for the next step. The outputs are written outside the lock.
    std::lock_guard lock(mutex_);
    triggered = new_value_;
    value = latched_value_;
    new_value_ = false;
  }
  if (triggered)
    if (graph_slot* out = find_slot(0)) out->value = std::make_shared<graph_numeric_data>(static_cast<float>(value));
  // Written in each step, so the 1 falls back to 0, while output 0 keeps its former value when
  // nothing came.
  if (graph_slot* out = find_slot(1)) out->value = std::make_shared<graph_numeric_data>(triggered ? 1.0f : 0.0f);
}

void graph_midi_input_module::release() {
  // An empty handle also makes the next process call subscribe again.
  subscription_.reset();
  graph_module::release();
}

}  // namespace oxel::graph
