#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "oxel/callback_list.h"
#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// "MIDI Input" (1101): the value of the last MIDI message that matches
// "Universe", "Command", "Channel" and "Key" (output 0, when one came since
// the last step) and whether one came (output 1). Messages arrive on the
// MIDI input's own thread; only the latched value is shared with it.
class graph_midi_input_module : public graph_module {
 public:
  static constexpr int type = 1101;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  // Subscribes to the MIDI interface's messages at the first call.
  void process(float dt) override;
  // Stops listening until the next step.
  void release() override;
  void read(std::istream& in) override { read_base(in, "graph_midi_input_module"); }
  void write(std::ostream& out) const override { write_base(out, "graph_midi_input_module"); }

  // One message of the MIDI interface: latched when it matches the four
  // parameters (a missing one matches nothing).
  void on_midi_message(std::int32_t universe, unsigned char command, unsigned char channel, unsigned char key,
                       double value);
  // Stores the value and marks it new, under the module's mutex.
  void set_value(double value);
  bool is_subscribed() const { return subscription_ != nullptr; }

 private:
  std::recursive_mutex mutex_;
  double latched_value_ = 0.0;
  bool new_value_ = true;
  // Last, so that it goes first: its destruction waits for a message being
  // latched on the input's thread.
  std::unique_ptr<callback_handle> subscription_;
};

}  // namespace oxel::graph
