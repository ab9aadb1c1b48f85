#include "oxel/graph/graph_base_module/graph_module_types.h"

#include <memory>

#include "oxel/graph/graph_base_module/graph_output_modules.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/numeric_source_module.h"

namespace oxel::graph {

namespace {

template <typename Module>
void register_type(int type) {
  graph_manager::register_module_creator(type,
                                         [](const std::string& name) { return std::make_unique<Module>(name); });
}

}  // namespace

void register_graph_module_types() {
  register_type<graph_source_module>(graph_module::texture_source_type);
  register_type<graph_output_module>(graph_module::texture_output_type);
  register_type<numeric_source_module>(graph_module::numeric_source_family);
}

}  // namespace oxel::graph
