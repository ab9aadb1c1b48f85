#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_module.h"

// The settings of the modules whose parameters mirror fields one to one
// (forces, collisions): one table per class drives its parameters, the two
// copy directions and its saved tags.
namespace oxel::physics::particle {

struct particle_setting {
  enum kind_t { point, real, choice } kind;
  const char* name;
  int id;
  const char* tag;
  void* field;  // float3, float or std::int32_t
  float min = 0.0f;
  float max = 1.0f;
  std::vector<auto_parameter_selection::item> items = {};
  // What the saved form puts between the value and its closing tag; null:
  // nothing after three numbers, a line break after one.
  const char* after = nullptr;
};

// The text between a setting's value and its closing tag.
inline const char* setting_value_end(bool point, const char* after) {
  return after != nullptr ? after : point ? "" : "\n";
}

// Appends one parameter per setting, taking the setting's value as value and default.
void add_setting_parameters(graph::graph_module& module, const std::vector<particle_setting>& settings);
// Copies the parameter covering `parameter_id` into its setting (to_settings)
// or back; a parameter of another kind is reported naming the expected one.
// Answers false when no setting has that parameter.
bool copy_setting(graph::graph_module& module, const std::vector<particle_setting>& settings, int parameter_id,
                  bool to_settings);
// "<tag>\n", the values separated by blanks, the setting's end, "</tag>\n".
void write_setting_tags(std::ostream& out, const std::vector<particle_setting>& settings);
// Reads the setting `token` opens (values and checked closing tag); false
// when no setting has that tag.
bool read_setting(std::istream& in, const std::vector<particle_setting>& settings, const std::string& token,
                  const char* source);

}  // namespace oxel::physics::particle
