#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// "Time" (11): a clock of its own in parameter 0 "Time", paused at 0 until a
// non-zero number reaches input 0 (a zero pauses it again); outputs 1 the
// time, 2 the same in seconds to the millisecond. "Reset Time" (3) puts it
// back to 0. The clock is not saved.
class graph_time_module : public graph_module {
 public:
  static constexpr int type = 11;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void read(std::istream& in) override { read_base(in, "graph_time_module"); }
  void write(std::ostream& out) const override { write_base(out, "graph_time_module"); }
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void process(float dt) override;
};

void register_time_and_cue_module_types();

}  // namespace oxel::graph
