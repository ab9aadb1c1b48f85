#include "oxel/show/graph_module_parameters.h"

#include <cmath>
#include <string>

#include "oxel/graph/graph_module.h"

namespace oxel::show {

namespace {

// Visits the number a parameter keeps for the component `index` names, as a
// float with its bounds; false for the kinds without one.
template <class Visit>
bool with_component(auto_parameter& p, int index, Visit&& visit) {
  const std::string kind = p.type();
  const auto vector = [&](auto& v) {
    const auto k = static_cast<std::size_t>(index - p.get_id());
    visit(v.value[k], v.min_value[k], v.max_value[k]);
  };
  if (kind == "auto_parameter_float") {
    auto& f = static_cast<auto_parameter_float&>(p);
    visit(f.value, f.min_value, f.max_value);
  } else if (kind == "auto_parameter_float2") {
    vector(static_cast<auto_parameter_float2&>(p));
  } else if (kind == "auto_parameter_float3") {
    vector(static_cast<auto_parameter_float3&>(p));
  } else if (kind == "auto_parameter_float4") {
    vector(static_cast<auto_parameter_float4&>(p));
  } else if (kind == "auto_parameter_bool") {
    auto& b = static_cast<auto_parameter_bool&>(p);
    float v = b.value ? 1.0f : 0.0f;
    float low = 0.0f;
    float high = 1.0f;
    visit(v, low, high);
    b.value = v != 0.0f;
  } else if (kind == "auto_parameter_int") {
    auto& n = static_cast<auto_parameter_int&>(p);
    float v = static_cast<float>(n.value);
    float low = static_cast<float>(n.min_value);
    float high = static_cast<float>(n.max_value);
    visit(v, low, high);
    // A number beyond the integers (or not finite) leaves the value.
    if (std::isfinite(v) && std::fabs(v) < 2.0e9f) n.value = static_cast<std::int32_t>(v);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<graph_parameter_value> get_graph_module_parameter(const graph::graph_module& module, int index) {
  auto_parameter* p = module.find_auto_parameter(index);
  graph_parameter_value out;
  if (p == nullptr || !with_component(*p, index, [&out](float& v, float& low, float& high) {
        out = {low, high, v};
      }))
    return std::nullopt;
  return out;
}

void set_graph_module_parameter(graph::graph_module& module, int index, float value) {
  auto_parameter* p = module.find_auto_parameter(index);
  if (p != nullptr && with_component(*p, index, [value](float& v, float&, float&) { v = value; }))
    module.on_editable_parameter_change(p->get_id());
}

}  // namespace oxel::show
