/*
 * Moves values between plain fields, editable parameters and tagged text, driven by a table of
 * settings. Each table entry holds an untyped pointer, and its kind alone decides whether that
 * memory is handled as three floats, one float or a 32-bit integer, so kind and field type must
 * agree. Entries that are neither point nor real are handled as choices throughout. The fields
 * stay the shared state: parameters are built from them, then copied either way, while the text
 * functions bypass the parameters.
 */
#include "oxel/physics/particle/particle_settings.h"

#include <array>
#include <memory>

#include "kernels/cuda/particle_records.h"
#include "oxel/assert.h"
#include "oxel/physics/particle/particle_element.h"

namespace oxel::physics::particle {
namespace {

using cuda_kernels::float3;

// These strings must equal what type() answers for the parameter classes created below, since
// copy_setting compares against them before its static casts.
const char* kind_name(particle_setting::kind_t kind) {
  switch (kind) {
    case particle_setting::point: return "auto_parameter_float3";
    case particle_setting::real: return "auto_parameter_float";
    default: return "auto_parameter_selection";
  }
}

}  // namespace

void add_setting_parameters(graph::graph_module& module, const std::vector<particle_setting>& settings) {
  for (const particle_setting& s : settings) {
    if (s.kind == particle_setting::point) {
      const auto* v = static_cast<const float3*>(s.field);
      // One range serves all three axes: min 0 and max 1 become {0, 0, 0} and {1, 1, 1}.
      module.add_auto_parameter(std::make_unique<auto_parameter_float3>(
          s.name, s.id, std::array<float, 3>{v->x, v->y, v->z}, std::array<float, 3>{s.min, s.min, s.min},
          std::array<float, 3>{s.max, s.max, s.max}, std::array<std::string, 3>{"X", "Y", "Z"}));
    } else if (s.kind == particle_setting::real) {
      const float v = *static_cast<const float*>(s.field);
      module.add_auto_parameter(std::make_unique<auto_parameter_float>(s.name, s.id, v, v, s.min, s.max));
    } else {
      module.add_auto_parameter(
          std::make_unique<auto_parameter_selection>(s.name, s.id, s.items, *static_cast<const std::int32_t*>(s.field)));
    }
  }
}

bool copy_setting(graph::graph_module& module, const std::vector<particle_setting>& settings, int parameter_id,
                  bool to_settings) {
  auto_parameter* p = module.find_auto_parameter(parameter_id);
  if (p == nullptr) return false;
  for (const particle_setting& s : settings) {
    // Compares the parameter's own id, not parameter_id, because the lookup may answer a parameter
    // that covers several ids.
    if (p->get_id() != s.id) continue;
    const std::string expected = kind_name(s.kind);
    if (p->type() != expected) {
      const std::string expression = "p->type() == \"" + expected + "\"";
      report_assertion(false, expression.c_str(), "oxel/physics/particle/particle_settings", __LINE__, nullptr);
      // The id did belong to a setting, so the answer is still true; neither side is changed.
      return true;
    }
    if (s.kind == particle_setting::point) {
      auto* f = static_cast<auto_parameter_float3*>(p);
      auto* v = static_cast<float3*>(s.field);
      if (to_settings) *v = {f->value[0], f->value[1], f->value[2]};
      else f->value = {v->x, v->y, v->z};
    } else if (s.kind == particle_setting::real) {
      auto* f = static_cast<auto_parameter_float*>(p);
      auto* v = static_cast<float*>(s.field);
      if (to_settings) *v = f->value;
      else f->value = *v;
    } else {
      auto* c = static_cast<auto_parameter_selection*>(p);
      auto* v = static_cast<std::int32_t*>(s.field);
      if (to_settings) {
        *v = c->value;
      } else {
        c->value = *v;
        // The shown name has to follow the number. If no item has that value, the previous name
        // stays.
        for (const auto& item : c->items)
          if (item.value == c->value) c->selected_name = item.name;
      }
    }
    return true;
  }
  return false;
}

void write_setting_tags(std::ostream& out, const std::vector<particle_setting>& settings) {
  for (const particle_setting& s : settings) {
    out << '<' << s.tag << ">\n";
    if (s.kind == particle_setting::point) {
      const auto* v = static_cast<const float3*>(s.field);
      out << v->x << ' ' << v->y << ' ' << v->z;
    } else if (s.kind == particle_setting::real) {
      out << *static_cast<const float*>(s.field);
    } else {
      out << *static_cast<const std::int32_t*>(s.field);
    }
    // With after null, a point ends as "1 2 3</tag>", while a single number gets a line break
    // before its closing tag.
    out << setting_value_end(s.kind == particle_setting::point, s.after) << "</" << s.tag << ">\n";
  }
}

bool read_setting(std::istream& in, const std::vector<particle_setting>& settings, const std::string& token,
                  const char* source) {
  for (const particle_setting& s : settings) {
    if (token != std::string("<") + s.tag + ">") continue;
    // A malformed value leaves the setting as it was.
    if (s.kind == particle_setting::point) {
      float3 v;
      // Reading goes through a local, so "1 2 x" fails on the third number and none of the three
      // reaches the field.
      if (in >> v.x >> v.y >> v.z) *static_cast<float3*>(s.field) = v;
    } else if (s.kind == particle_setting::real) {
      float v = 0.0f;
      if (in >> v) *static_cast<float*>(s.field) = v;
    } else {
      std::int32_t v = 0;
      if (in >> v) *static_cast<std::int32_t*>(s.field) = v;
    }
    // A failed extraction leaves the stream in a failed state in which later reads do nothing;
    // clearing it lets the closing tag be read.
    in.clear();
    expect_close_tag(in, std::string("</") + s.tag + ">", source);
    return true;
  }
  return false;
}

}  // namespace oxel::physics::particle
