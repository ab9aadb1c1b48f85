/*
 * Holds one to three float parameters and publishes them on a single output slot. The kind and
 * component count decide how many parameters exist and which values they may hold, so configure()
 * sets both before it rebuilds anything. Values set in code or read from a stream pass through the
 * same correction as edited ones, and process() sends whatever the parameters hold at that step.
 */
#include "oxel/graph/numeric_source_module.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace oxel::graph {

namespace {

constexpr const char* component_names[] = {"X", "Y", "Z"};

}  // namespace

void numeric_source_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "", true));
}

// The loop index is the parameter id, which the component accessors rely on. A single component
// gets no axis name.
void numeric_source_module::create_auto_parameters() {
  const bool flag = kind_ == kind::boolean;
  for (int i = 0; i < components_; ++i)
    add_auto_parameter(std::make_unique<auto_parameter_float>(components_ > 1 ? component_names[i] : "", i, 0.0f, 0.0f,
                                                              flag ? 0.0f : -10.0f, flag ? 1.0f : 10.0f));
}

// Corrects the value in place: a NaN or infinity becomes 0, an integer source cuts towards zero
// (-2.7 becomes -2), and a boolean source turns any non-zero value into 1.
void numeric_source_module::on_editable_parameter_change(int parameter_id) {
  auto_parameter_float* p = get_auto_parameter_float(parameter_id);
  if (p == nullptr) return;
  float v = std::isfinite(p->value) ? p->value : 0.0f;
  if (kind_ == kind::boolean) v = v != 0.0f ? 1.0f : 0.0f;
  if (kind_ == kind::integer) v = std::trunc(v);
  p->value = v;
}

void numeric_source_module::process(float /*dt*/) {
  if (output_slots.empty()) return;
  if (components_ == 1) {
    output_slots.front().value = std::make_shared<graph_numeric_data>(static_cast<float>(get_component_value(0)));
    return;
  }
  auto vector = std::make_shared<graph_array_data>();
  vector->data_type = graph_data_type::numeric;
  for (int i = 0; i < components_; ++i)
    vector->elements.push_back(std::make_shared<graph_numeric_data>(static_cast<float>(get_component_value(i))));
  output_slots.front().value = std::move(vector);
}

// The count applies to real sources only: 7 is clamped to 3, while an integer or boolean source
// gets 1 whatever was asked.
void numeric_source_module::configure(kind k, int components) {
  kind_ = k;
  components_ = k == kind::real ? std::clamp(components, 1, max_components) : 1;
  rebuild_auto_parameters();
  rebuild_slots();
}

double numeric_source_module::get_component_value(int component) const {
  const auto_parameter_float* p = get_auto_parameter_float(component);
  return p != nullptr && component < components_ ? p->value : 0.0;
}

// Assigning p->value does not trigger the correction, so it is called here by hand.
void numeric_source_module::set_component_value(int component, double v) {
  auto_parameter_float* p = component < components_ ? get_auto_parameter_float(component) : nullptr;
  if (p == nullptr) return;
  p->value = static_cast<float>(v);
  on_editable_parameter_change(component);
}

void numeric_source_module::write(std::ostream& out) const {
  out << "<numeric_source>\n" << static_cast<int>(kind_) << ' ' << components_;
  for (int i = 0; i < components_; ++i) out << ' ' << static_cast<float>(get_component_value(i));
  out << "\n</numeric_source>\n";
}

void numeric_source_module::read(std::istream& in) {
  std::string token;
  if (!(in >> token) || token != "<numeric_source>") return;
  int k = 0;
  int count = 1;
  if (!(in >> k >> count)) return;
  // An unknown kind number is read as real. The loop uses the corrected count, so a boolean record
  // claiming three components takes one value; a missing value ends it and leaves the rest as
  // configure() built them.
  configure(k == 1 ? kind::integer : k == 2 ? kind::boolean : kind::real, count);
  for (int i = 0; i < components_; ++i) {
    float v = 0.0f;
    if (!(in >> v)) break;
    set_component_value(i, v);
  }
}

}  // namespace oxel::graph
