/*
 * Puts values given from outside onto graph outputs. The numeric module gathers them first, as a
 * stored parameter plus per-component overrides, and sends them when process runs. The texture and
 * time modules write their output slots directly in their setters, so a value set before
 * create_slots does not reach an output. Every numeric type keeps its value in parameter 0, but
 * the kind of parameter depends on the type, so creation, reading and writing must switch on the
 * type in the same way.
 */
#include "oxel/graph/graph_base_module/graph_source_modules.h"

#include <cmath>
#include <memory>

namespace oxel::graph {

void graph_numeric_source_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "", true));
}

void graph_numeric_source_module::create_auto_parameters() {
  const char* name = "Default Value";
  // The kind chosen here is the one get_value and set_value ask for under id 0; with a mismatch
  // they would find no parameter. The float type takes the default branch.
  switch (type_) {
    case int_type:
      add_auto_parameter(std::make_unique<auto_parameter_int>(name, 0, 0, 0, -10, 10));
      break;
    case bool_type:
      add_auto_parameter(std::make_unique<auto_parameter_selection>(
          name, 0, std::vector<auto_parameter_selection::item>{{0, "False"}, {1, "True"}}, 0));
      break;
    case vec2_type:
      add_auto_parameter(std::make_unique<auto_parameter_float2>(name, 0, auto_parameter_float2::components{0, 0},
                                                                 auto_parameter_float2::components{-10, -10},
                                                                 auto_parameter_float2::components{10, 10},
                                                                 std::array<std::string, 2>{"X", "Y"}));
      break;
    case vec3_type:
      add_auto_parameter(std::make_unique<auto_parameter_float3>(
          name, 0, auto_parameter_float3::components{0, 0, 0}, auto_parameter_float3::components{-10, -10, -10},
          auto_parameter_float3::components{10, 10, 10}, std::array<std::string, 3>{"X", "Y", "Z"}));
      break;
    default:
      add_auto_parameter(std::make_unique<auto_parameter_float>(name, 0, 0.0f, 0.0f, -10.0f, 10.0f));
      break;
  }
}

int graph_numeric_source_module::get_component_count() const {
  return type_ == vec2_type ? 2 : type_ == vec3_type ? 3 : 1;
}

// Repeats the limits given in create_auto_parameters, so a change of range has to be made in both
// places.
float graph_numeric_source_module::get_min(int /*component*/) const { return is_bool() ? 0.0f : -10.0f; }

float graph_numeric_source_module::get_max(int /*component*/) const { return is_bool() ? 1.0f : 10.0f; }

float graph_numeric_source_module::get_value(int component) const {
  // Guards the array indexing below, and makes the one-component types answer for component 0
  // alone.
  if (component < 0 || component >= get_component_count()) return 0.0f;
  switch (type_) {
    case int_type:
      if (const auto* p = get_auto_parameter_int(0)) return static_cast<float>(p->value);
      return 0.0f;
    case bool_type:
      if (const auto* p = get_auto_parameter_selection(0)) return static_cast<float>(p->value);
      return 0.0f;
    case vec2_type:
      if (const auto* p = get_auto_parameter_float2(0)) return p->value[static_cast<std::size_t>(component)];
      return 0.0f;
    case vec3_type:
      if (const auto* p = get_auto_parameter_float3(0)) return p->value[static_cast<std::size_t>(component)];
      return 0.0f;
    default:
      if (const auto* p = get_auto_parameter_float(0)) return p->value;
      return 0.0f;
  }
}

void graph_numeric_source_module::set_value(int component, float v) {
  auto_parameter* changed = nullptr;
  const bool inside = component >= 0 && component < get_component_count();
  // A negative component turns into a huge index here, so at may be used under the inside check
  // alone.
  const auto at = static_cast<std::size_t>(component);
  switch (type_) {
    case int_type:
      if (auto* p = get_auto_parameter_int(0)) {
        // The cast drops the fraction towards zero: 2.7 is stored as 2 and -2.7 as -2.
        if (inside) p->value = static_cast<std::int32_t>(v);
        changed = p;
      }
      break;
    case bool_type:
      if (auto* p = get_auto_parameter_selection(0)) {
        if (inside) p->value = v != 0.0f ? 1 : 0;
        changed = p;
      }
      break;
    case vec2_type:
      if (auto* p = get_auto_parameter_float2(0)) {
        if (inside) p->value[at] = v;
        changed = p;
      }
      break;
    case vec3_type:
      if (auto* p = get_auto_parameter_float3(0)) {
        if (inside) p->value[at] = v;
        changed = p;
      }
      break;
    default:
      if (auto* p = get_auto_parameter_float(0)) {
        if (inside) p->value = v;
        changed = p;
      }
      break;
  }
  // Reached for an unknown component too: the value then stays as it was, but the parameter is
  // still marked for refresh.
  if (changed != nullptr) changed->refresh_state = auto_parameter::refresh_value;
}

float graph_numeric_source_module::normalize_value(float v) const {
  if (is_integer()) return std::trunc(v);
  if (is_bool()) return v != 0.0f ? 1.0f : 0.0f;
  return v;
}

void graph_numeric_source_module::process(float /*dt*/) {
  if (graph_slot* out = find_slot(0)) {
    // Even the one-component types send an array, of length 1, so what is linked here receives a
    // vector in every case.
    auto vector = std::make_shared<graph_array_data>();
    vector->data_type = graph_data_type::numeric;
    for (int c = 0; c < get_component_count(); ++c) {
      const auto given = overrides_.find(static_cast<std::uint64_t>(c));
      // An override wins over the parameter without changing it. For a vec2 holding 0.5 and 2, an
      // override of 5 on component 1 sends 0.5 and 5, and the next step sends 0.5 and 2 again.
      // Overrides arrive as plain floats and need normalizing, whereas the parameter already holds
      // its type's form.
      const float x = given != overrides_.end() ? normalize_value(given->second) : get_value(c);
      vector->elements.push_back(std::make_shared<graph_numeric_data>(x));
    }
    out->value = std::move(vector);
  }
  // Cleared even when the slot is missing, so old overrides cannot surface in a later step.
  // Entries beyond the component count go here as well.
  overrides_.clear();
}

void graph_texture_source_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", true));
}

void graph_texture_source_module::set_texture(const gl::texture_rectangle& texture) {
  // Stored before the slot lookup, so get_texture returns the new picture even if output 0 does
  // not exist.
  texture_ = texture;
  if (graph_slot* out = find_slot(0)) out->value = std::make_shared<graph_texture_data>(texture_);
}

void graph_time_source_module::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::time, "(hh:mm:ss:ff)", true));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::numeric, "(Seconds)", true));
}

void graph_time_source_module::set_time(const timing::time& t) {
  if (graph_slot* out = find_slot(0)) out->value = std::make_shared<graph_time_data>(t);
  if (graph_slot* out = find_slot(1)) {
    // Cuts to whole milliseconds before converting to seconds: 1234567 microseconds become 1234 ms
    // and then 1.234.
    const double whole_ms = std::trunc(t.get_usec() * 0.001);
    out->value = std::make_shared<graph_numeric_data>(static_cast<float>(whole_ms * 0.001));
  }
}

}  // namespace oxel::graph
