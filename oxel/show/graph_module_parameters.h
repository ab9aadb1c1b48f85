#pragma once

#include <optional>

namespace oxel::graph {
class graph_module;
}

namespace oxel::show {

// One number of a graph module's settings as clips and panels animate them:
// the parameter component that `index` names (find_auto_parameter), with
// its slider bounds.
struct graph_parameter_value {
  double minimum = 0.0;
  double maximum = 0.0;
  double value = 0.0;
};

// Nothing when no bool, int, float or float-vector parameter covers `index`.
std::optional<graph_parameter_value> get_graph_module_parameter(const graph::graph_module& module, int index);
// Sets that component and tells the module (its change notification);
// nothing for an index no such parameter covers.
void set_graph_module_parameter(graph::graph_module& module, int index, float value);

}  // namespace oxel::show
