#include "oxel/graph/graph_base_module/graph_source_modules.h"

namespace oxel::graph {

void graph_source_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", true));
}

}  // namespace oxel::graph
