#include "oxel/graph/graph_base_module/graph_output_modules.h"

#include <memory>

namespace oxel::graph {

void graph_output_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", false));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::texture, "", true));
}

void graph_output_module::process(float /*dt*/) {
  if (input_slots.empty() || output_slots.empty()) return;
  const std::shared_ptr<graph_data>& in = input_slots.front().value;
  output_slots.front().value =
      in && in->is_type(graph_data_type::texture) ? in : std::make_shared<graph_texture_data>();
}

}  // namespace oxel::graph
