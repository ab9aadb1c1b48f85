#include "oxel/graph/numeric_source_module.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace oxel::graph {

namespace {

constexpr const char* component_names[] = {"X", "Y", "Z"};

}  // namespace

numeric_source_module::numeric_source_module(kind k, int components)
    : graph_module(auto_parameters_type), kind_(k) {
  output_slot_types = {1000002000};
  resize(k == kind::real ? components : 1);
}

void numeric_source_module::resize(int components) {
  const int count = std::clamp(components, 1, max_components);
  auto_parameters.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto_parameter_float& p = auto_parameters[static_cast<std::size_t>(i)];
    p.id = i;
    p.s_value = count > 1 ? component_names[i] : "";
    p.min_value = kind_ == kind::boolean ? 0.0f : -10.0f;
    p.max_value = kind_ == kind::boolean ? 1.0f : 10.0f;
  }
}

void numeric_source_module::set_component_value(int component, double v) {
  set_auto_parameter_value(component, static_cast<float>(v));
}

void numeric_source_module::set_auto_parameter_value(int index, float v) {
  if (!std::isfinite(v)) v = 0.0f;
  if (kind_ == kind::boolean) v = v != 0.0f ? 1.0f : 0.0f;
  if (kind_ == kind::integer) v = std::trunc(v);
  graph_module::set_auto_parameter_value(index, v);
}

void numeric_source_module::write(std::ostream& out) const {
  out << "<numeric_source>\n" << static_cast<int>(kind_) << ' ' << get_component_count();
  for (const auto& p : auto_parameters) out << ' ' << p.value;
  out << "\n</numeric_source>\n";
}

void numeric_source_module::read(std::istream& in) {
  std::string token;
  if (!(in >> token) || token != "<numeric_source>") return;
  int k = 0;
  int count = 1;
  if (!(in >> k >> count)) return;
  kind_ = k == 1 ? kind::integer : k == 2 ? kind::boolean : kind::real;
  resize(kind_ == kind::real ? count : 1);
  for (int i = 0; i < get_component_count(); ++i) {
    float v = 0.0f;
    if (!(in >> v)) break;
    set_auto_parameter_value(i, v);
  }
}

}  // namespace oxel::graph
